#include "vcl/Platform.h"

#include <chrono>
#include <thread>

namespace vcl {
namespace {
Platform* g_platform = nullptr;
}  // namespace

Platform& ActivePlatform() {
  return g_platform ? *g_platform : DefaultPlatform();
}
void SetActivePlatform(Platform* platform) {
  g_platform = platform;
}

void Platform::Pause(std::uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace vcl
