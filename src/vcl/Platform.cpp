/*
 * Holds the platform the application uses, installed through SetActivePlatform, and gives Pause
 * its default of sleeping the calling thread.
 */
#include "vcl/Platform.h"

#include <chrono>
#include <stdexcept>
#include <thread>

namespace vcl {
namespace {
Platform* g_platform = nullptr;
}  // namespace

Platform& ActivePlatform() {
  // Use before any install throws.
  if (!g_platform) throw std::logic_error("no platform backend installed (SetActivePlatform)");
  return *g_platform;
}
void SetActivePlatform(Platform* platform) {
  g_platform = platform;
}

void Platform::Pause(std::uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace vcl
