#include "platform/win32/Win32PointerConfinement.h"

namespace vcl {
namespace {

// GetClipCursor answers the whole (virtual) screen when the pointer is not confined.
bool CoversScreen(const RECT& r) {
  const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  return r.left <= left && r.top <= top && r.right >= left + GetSystemMetrics(SM_CXVIRTUALSCREEN) &&
         r.bottom >= top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
}

}  // namespace

void ReleaseConfinementInForce() {
  RECT clip;
  if (GetClipCursor(&clip) && !CoversScreen(clip)) ClipCursor(nullptr);
}

Win32PointerConfinement::~Win32PointerConfinement() {
  // The program confined the pointer at some point: whatever road it leaves by, the pointer must
  // not stay trapped in a corner with no window over it.
  if (wanted_) ReleaseConfinementInForce();
  if (desktop_) CloseHandle(desktop_);
}

void Win32PointerConfinement::Note() {
  RECT clip;
  if (!GetClipCursor(&clip)) return;
  wanted_ = !CoversScreen(clip);
  if (wanted_) area_ = clip;
}

void Win32PointerConfinement::Activated(DWORD now) {
  activatedAt_ = now;
  settling_ = true;
  if (!wanted_) return;
  // Wine's desktop thread drops the grab in answer to the foreground change and then waits for
  // messages again: waiting for its process to be idle lets the confinement set below come after.
  // On Windows the desktop's process cannot be opened and there is nothing to wait for.
  if (!desktopOpened_) {
    desktopOpened_ = true;
    DWORD pid = 0;
    GetWindowThreadProcessId(GetDesktopWindow(), &pid);
    if (pid && pid != GetCurrentProcessId()) {
      desktop_ = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, pid);
    }
  }
  if (desktop_) WaitForInputIdle(desktop_, 500);
  Apply();
}

void Win32PointerConfinement::BeforeEvent(DWORD now) {
  if (settling_ && now - activatedAt_ >= kSettleMs) settling_ = false;
  if (settling_) {
    // A release now is Wine's, and a lost X grab does not show in GetClipCursor: set it again.
    if (wanted_) Apply();
    return;
  }
  Note();
}

void Win32PointerConfinement::Apply() {
  ClipCursor(&area_);
}

}  // namespace vcl
