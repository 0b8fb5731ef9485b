// The mouse buttons as both Linux roads report them: each event's Shift shows the keys and the
// buttons held once its own press or release is counted; every second press of a quick series is
// a double click, the third starts over, a release never is one.
#include <gtest/gtest.h>

#include "platform/shared/MouseButtons.h"

namespace {

using sharedplatform::MouseButtons;
using vcl::EventKind;
using vcl::TShiftState;

TEST(MouseButtons, HeldButtonsAndDoubleClicksThroughASeries) {
  struct Step {
    vcl::TMouseButton button;
    bool down;
    int presses;
    TShiftState keys;
    TShiftState shift;  // what the event carries
    bool doubleClick;
  };
  const Step steps[] = {
      {vcl::mbLeft, true, 1, 0, vcl::ssLeft, false},
      {vcl::mbRight, true, 1, vcl::ssCtrl, vcl::ssCtrl | vcl::ssLeft | vcl::ssRight, false},
      {vcl::mbLeft, false, 1, 0, vcl::ssRight, false},
      {vcl::mbLeft, true, 2, vcl::ssShift, vcl::ssShift | vcl::ssLeft | vcl::ssRight, true},
      {vcl::mbLeft, false, 2, 0, vcl::ssRight, false},  // a release is never a double click
      {vcl::mbLeft, true, 3, 0, vcl::ssLeft | vcl::ssRight, false},  // the third starts over
      {vcl::mbLeft, false, 3, 0, vcl::ssRight, false},
      {vcl::mbLeft, true, 4, 0, vcl::ssLeft | vcl::ssRight, true},
      {vcl::mbRight, false, 1, vcl::ssAlt, vcl::ssAlt | vcl::ssLeft, false},
      {vcl::mbMiddle, true, 2, 0, vcl::ssLeft | vcl::ssMiddle, true},
      {vcl::mbMiddle, false, 2, 0, vcl::ssLeft, false},
      {vcl::mbMiddle, false, 0, 0, vcl::ssLeft, false},  // let go twice: still not held
      {vcl::mbLeft, false, 4, 0, 0, false},
  };
  MouseButtons buttons;
  int i = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(i);
    const vcl::Event e = buttons.Button(s.button, s.down, s.presses, {10 + i, 20 - i}, s.keys);
    EXPECT_EQ(e.Kind, s.down ? EventKind::MouseDown : EventKind::MouseUp);
    EXPECT_EQ(e.Button, s.button);
    EXPECT_EQ(e.Shift, s.shift);
    EXPECT_EQ(e.DoubleClick, s.doubleClick);
    EXPECT_EQ(e.X, 10 + i);
    EXPECT_EQ(e.Y, 20 - i);
    // Motion between two buttons carries the same buttons held.
    EXPECT_EQ(buttons.Shift(s.keys), s.shift);
    ++i;
  }
}

}  // namespace
