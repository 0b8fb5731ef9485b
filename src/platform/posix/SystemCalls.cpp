// The four system calls the toy relies on, for platforms that have none of them: the pointer calls
// act through the active window backend, the sound call through the active sound service.
#include <cstdint>
#include <optional>

#include "platform/posix/SoundService.h"
#include "toy/Kelpo_func.h"
#include "vcl/Platform.h"
#include "vcl/WinApi.h"

namespace {

// The confinement in force, kept here because a warp must be held inside it: an X pointer grab
// holds warps too, but the other backends do not.
std::optional<vcl::TRect> g_clip;

}  // namespace

namespace vcl {
void* HInstance = nullptr;
}  // namespace vcl

extern "C" int ClipCursor(const vcl::TRect* rect) {
  if (rect && !rect->IsEmpty()) {
    g_clip = *rect;
  } else {
    g_clip.reset();
  }
  const bool held = vcl::ActivePlatform().ConfinePointer(g_clip ? &*g_clip : nullptr);
  if (g_clip) {
    // The pointer jumps inside at once, as it does when Windows confines it.
    const vcl::TPoint p = vcl::ActivePlatform().PointerPosition();
    if (!g_clip->Contains(p)) SetCursorPos(p.X, p.Y);
  }
  return held ? 1 : 0;
}

extern "C" int SetCursorPos(int x, int y) {
  if (g_clip) {
    // Right and bottom are exclusive: the last reachable pixel is one short of them.
    x = x < g_clip->Left ? g_clip->Left : (x >= g_clip->Right ? g_clip->Right - 1 : x);
    y = y < g_clip->Top ? g_clip->Top : (y >= g_clip->Bottom ? g_clip->Bottom - 1 : y);
  }
  vcl::ActivePlatform().WarpPointer({x, y});
  return 1;
}

extern "C" void Sleep(std::uint32_t milliseconds) {
  vcl::ActivePlatform().Pause(milliseconds);
}

extern "C" int PlaySoundA(const char* sound, void* /*module*/, std::uint32_t flags) {
  // Only sounds from the program's own resources are played; there are no others.
  if (!sound || (flags & SND_RESOURCE) != SND_RESOURCE) return 0;
  sound::ActiveSoundService().Play(sound);
  return 1;
}
