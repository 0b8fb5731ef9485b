// Notice of the X screen changing under the program: monitors added or removed (RandR 1.5
// monitors, which `xrandr --setmonitor` and a hot-plugged output change), another primary one, a
// new resolution.
//
// The X server tells every such change by a ConfigureNotify of the root window (a new size, or the
// same size for a changed monitor list, which it sends so that Xinerama clients look again) or by
// RandR's screen and output notifications. SDL's X11 driver acts on none of them for the program.
#pragma once

struct _XDisplay;
union _XEvent;

namespace sdlbackend {

class XScreenChanges {
 public:
  // Asks the X server for those notifications on the root window, keeping what this connection's
  // client (SDL) selected there already.
  explicit XScreenChanges(_XDisplay* display);

  // Whether an X event tells that the screen may have changed. Also brings Xlib's own idea of the
  // screen's size up to date.
  bool Reports(const _XEvent& event) const;

 private:
  _XDisplay* display_;
  int randrEvents_ = -1;  // RandR's first event number, where the server has RandR
};

}  // namespace sdlbackend
