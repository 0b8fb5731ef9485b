// The framework's own event values. A backend translates its native events into these and hands
// them to the event loop; nothing native crosses the seam.
#pragma once

#include <cstdint>

#include "vcl/Types.h"

namespace vcl {

enum class EventKind : std::uint8_t {
  KeyDown,       // a key-down or system-key-down, auto-repeats included: Key, Shift
  KeyUp,         // Key, Shift
  KeyPress,      // the character of the key-down just delivered: Char, Shift
  MouseDown,     // Button, Shift, X, Y (client coordinates); DoubleClick on the second press
  MouseUp,       // Button, Shift, X, Y
  MouseMove,     // Shift, X, Y
  CloseRequest,  // the window system asks the window to close
  FocusGained,   // the window received the keyboard focus
  FocusLost,
  Expose,  // the window system lost the window's contents: Area needs presenting again
  // The screen changed under the window: monitors came or went, the primary one moved, the
  // resolution changed. ScreenSize() already answers the new screen, and the backend has moved
  // the pointer's confinement onto it; the framework re-covers it and repaints.
  ScreenChanged,
};

struct Event {
  EventKind Kind = EventKind::Expose;
  Word Key = 0;           // virtual-key code (vcl/Keys.h)
  std::uint8_t Char = 0;  // 8-bit character
  TShiftState Shift = 0;  // ssShift/ssCtrl/ssAlt, and the mouse buttons held
  TMouseButton Button = mbLeft;
  bool DoubleClick = false;
  std::int32_t X = 0;
  std::int32_t Y = 0;
  TRect Area{};
};

}  // namespace vcl
