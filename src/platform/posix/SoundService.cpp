#include "platform/posix/SoundService.h"

namespace sound {
namespace {
SoundService* g_active = nullptr;
}  // namespace

SoundService& ActiveSoundService() {
  return g_active ? *g_active : DefaultSoundService();
}
void SetActiveSoundService(SoundService* service) {
  g_active = service;
}

}  // namespace sound
