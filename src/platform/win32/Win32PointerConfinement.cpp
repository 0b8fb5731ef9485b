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

bool Win32PointerConfinement::Holds(const sharedplatform::HoldInputs& window) const {
  sharedplatform::HoldInputs in = window;
  in.Asked.reset();
  if (wanted_) in.Asked = vcl::TRect{area_.left, area_.top, area_.right, area_.bottom};
  return sharedplatform::AreaToHold(in).has_value();
}

void Win32PointerConfinement::Follow(bool hold) {
  RECT clip;
  const bool known = GetClipCursor(&clip);
  if (!hold) {
    // The program's confinement in force while the pointer is to be free: let it go (not taken
    // for the program's release: it changes outside the program's code). Another program's clip
    // is left alone.
    if (wanted_ && known && Same(clip, area_)) ClipCursor(nullptr);
    return;
  }
  // A release seen while the program's code ran is not undone before it is told apart.
  if (releaseSeen_) return;
  // A lost X grab does not show in GetClipCursor, but a pointer outside the area does; while
  // settling it is set again regardless.
  POINT pointer;
  const bool outside = GetCursorPos(&pointer) && !PtInRect(&area_, pointer);
  if (settling_ || !known || !Same(clip, area_) || outside) Apply();
}

void Win32PointerConfinement::Unsettled(DWORD now, bool hold) {
  ++upsets_;
  unsettledAt_ = now;
  settling_ = true;
  // A release seen just before was the system's.
  releaseSeen_ = false;
  if (hold) Apply();
}

bool Win32PointerConfinement::Settle(bool hold, DWORD now) {
  if (!settling_ || now - unsettledAt_ >= kSettleMs) {
    settling_ = false;
    return false;
  }
  if (hold) Apply();
  return true;
}

void Win32PointerConfinement::HandOver(bool inFront) {
  handedOver_ = GetClipCursor(&clipThen_);
  inFrontThen_ = inFront;
  upsetsThen_ = upsets_;
}

void Win32PointerConfinement::ProgramRan(bool inFront, DWORD now) {
  if (settling_ && now - unsettledAt_ >= kSettleMs) settling_ = false;
  RECT clip;
  const bool known = GetClipCursor(&clip);
  // While an activation or a screen change settles a change is taken for the system's: the
  // program ends on its releases, so none of its own comes that early but on its way out, after
  // which nothing is set again.
  if (known && handedOver_ && !settling_ && inFront && inFrontThen_ && upsets_ == upsetsThen_ &&
      !Same(clip, clipThen_)) {
    if (!CoversScreen(clip)) {
      Take(clip);
      return;
    }
    // A release, though, may be Wine's as another window takes the front (Alt+Tab): it drops the
    // confinement a moment before the window hears that it lost the front. It is the program's
    // once the window has stayed in front for a while since.
    releaseSeen_ = true;
    releaseSeenAt_ = now;
    return;
  }
  if (releaseSeen_) {
    const bool stillReleased = known && CoversScreen(clip);
    if (inFront && stillReleased) {
      if (now - releaseSeenAt_ < kSettleMs) return;
      releaseSeen_ = false;
      Take(clip);
      return;
    }
    releaseSeen_ = false;
  }
}

void Win32PointerConfinement::Apply() {
  ClipCursor(&area_);
}

}  // namespace vcl
