#include "platform/win32/Win32PointerConfinement.h"

namespace vcl {
namespace {

// GetClipCursor answers the whole (virtual) screen when the pointer is not confined.
bool CoversScreen(const RECT& r) {
  const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  return r.left <= left && r.top <= top && r.right >= left + GetSystemMetrics(SM_CXVIRTUALSCREEN) &&
         r.bottom >= top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
}

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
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
}

void Win32PointerConfinement::Take(const RECT& clip) {
  wanted_ = !CoversScreen(clip);
  if (wanted_) area_ = clip;
}

void Win32PointerConfinement::Note() {
  RECT clip;
  if (GetClipCursor(&clip)) Take(clip);
}

void Win32PointerConfinement::Activated(DWORD now) {
  ++activations_;
  activatedAt_ = now;
  settling_ = true;
  if (wanted_) Apply();
}

bool Win32PointerConfinement::Settle(bool inFront, DWORD now) {
  if (!settling_ || now - activatedAt_ >= kSettleMs) {
    settling_ = false;
    return false;
  }
  if (inFront && wanted_) Apply();
  return true;
}

void Win32PointerConfinement::HandOver(bool inFront) {
  handedOver_ = GetClipCursor(&clipThen_);
  inFrontThen_ = inFront;
  activationsThen_ = activations_;
}

void Win32PointerConfinement::ProgramRan(bool inFront, DWORD now) {
  if (settling_ && now - activatedAt_ >= kSettleMs) settling_ = false;
  RECT clip;
  const bool known = GetClipCursor(&clip);
  // While an activation settles a change is taken for Wine's: the program ends on its releases,
  // so none of its own comes that early but on its way out, after which nothing is set again.
  if (known && handedOver_ && !settling_ && inFront && inFrontThen_ &&
      activations_ == activationsThen_ && !Same(clip, clipThen_)) {
    Take(clip);
    return;
  }
  if (!inFront || !wanted_) return;
  // While settling, a lost X grab does not show in GetClipCursor: set it again regardless.
  if (settling_ || !known || !Same(clip, area_)) Apply();
}

void Win32PointerConfinement::Apply() {
  ClipCursor(&area_);
}

}  // namespace vcl
