/*
 * Keeps the held mouse buttons as shift flags in held_, which each Button call updates and which
 * is merged into every event's Shift.
 */
#include "platform/shared/MouseButtons.h"

namespace sharedplatform {
namespace {

vcl::TShiftState HeldFlag(vcl::TMouseButton button) {
  switch (button) {
    case vcl::mbLeft:
      return vcl::ssLeft;
    case vcl::mbRight:
      return vcl::ssRight;
    case vcl::mbMiddle:
      return vcl::ssMiddle;
  }
  // An unknown button gives no flag, so held_ stays unchanged.
  return 0;
}

bool IsDoubleClick(int presses) {
  // Counts 2 and 4 are double clicks, and 3 is not.
  return presses >= 2 && presses % 2 == 0;
}

}  // namespace

vcl::Event MouseButtons::Button(vcl::TMouseButton button, bool down, int presses, vcl::TPoint at,
                                vcl::TShiftState keys) {
  if (down) {
    // held_ changes before the event is built, so a press's Shift shows its own button and a
    // release's does not.
    held_ |= HeldFlag(button);
  } else {
    held_ &= ~HeldFlag(button);
  }
  vcl::Event e;
  e.Kind = down ? vcl::EventKind::MouseDown : vcl::EventKind::MouseUp;
  e.Button = button;
  e.Shift = Shift(keys);
  e.DoubleClick = down && IsDoubleClick(presses);
  e.X = at.X;
  e.Y = at.Y;
  return e;
}

vcl::TShiftState MouseButtons::Shift(vcl::TShiftState keys) const {
  return static_cast<vcl::TShiftState>(keys | held_);
}

}  // namespace sharedplatform
