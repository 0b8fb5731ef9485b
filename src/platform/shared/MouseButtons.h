// The mouse buttons as the framework's mouse events carry them, for a backend that reads the mouse
// itself (Windows tells all this in its messages): which buttons are held, shown in each mouse
// event's Shift along with the keys' ssShift, ssCtrl and ssAlt, and which press is a double click.
#pragma once

#include "vcl/Events.h"
#include "vcl/Types.h"

namespace sharedplatform {

class MouseButtons {
 public:
  // `button` pressed (`down`) or let go at `at`: the event, its Shift `keys` and the buttons held
  // once this one is counted. `presses` counts the presses of the quick series this one ends, as
  // the backend's double-click rule counts them; Windows makes every second press of a series a
  // double click, and the third starts over.
  vcl::Event Button(vcl::TMouseButton button, bool down, int presses, vcl::TPoint at,
                    vcl::TShiftState keys);

  // The Shift of a mouse event now: `keys` and the buttons held.
  vcl::TShiftState Shift(vcl::TShiftState keys) const;

 private:
  vcl::TShiftState held_ = 0;  // ssLeft, ssRight, ssMiddle
};

}  // namespace sharedplatform
