/*
 * ActiveSoundService returns the registered service, or a static one that ignores Play when none
 * is set or nullptr was.
 */
#include "platform/posix/SoundService.h"

namespace sound {
namespace {
SoundService* g_active = nullptr;

class Silence final : public SoundService {
 public:
  void Play(std::string_view) override {}
};
}  // namespace

SoundService& ActiveSoundService() {
  static Silence silence;
  return g_active ? *g_active : silence;
}
void SetActiveSoundService(SoundService* service) {
  g_active = service;
}

}  // namespace sound
