// System-wide pointer confinement on X11 through an active pointer grab.
//
// SDL's own mouse rectangle uses XFixes pointer barriers, which stop relative motion but let a warp
// by any program through. A grab with a confine_to window is held by the X server against every
// move, warps included. The grab is taken on SDL's own X connection with owner_events set, so
// SDL's window keeps receiving its pointer events as before.
#pragma once

#include "vcl/Types.h"

struct _XDisplay;
union _XEvent;

namespace sdlbackend {

class PointerConfinement {
 public:
  // On SDL's own connection: the grab belongs to the client whose window takes the events.
  PointerConfinement(_XDisplay* display, unsigned long playWindow)
      : display_(display), playWindow_(playWindow) {}
  ~PointerConfinement();
  PointerConfinement(const PointerConfinement&) = delete;
  PointerConfinement& operator=(const PointerConfinement&) = delete;

  // Confines the pointer to `area` (root window coordinates, right and bottom exclusive). Returns
  // false when the X server refused the grab (another program holds one).
  bool Confine(const vcl::TRect& area);
  // Holds the pointer inside `area` by pointer barriers instead of the grab, as a clip does on
  // Windows: other programs' windows there get their clicks. For while the window manager hides
  // the play window (minimised, another workspace, the desktop shown). Barriers stop the mouse's
  // motion, not warps.
  void ConfineWithoutGrab(const vcl::TRect& area);
  void Release();
  // Whether the grab is held (not the barriers).
  bool Active() const { return active_; }
  // Whether the play window is viewable: mapped, and not hidden by the window manager.
  bool PlayWindowViewable();
  // Lets go of the grab and takes it again for the same area: Xwayland turns a grab into a
  // compositor pointer lock only at the moment it is taken, and only if the seat has a pointer.
  bool TakeAgain();

  // Whether an X event shows that a pointer grab of the program has ended: the X server sends
  // crossing events when a grab is released. SDL releases every grab when its window's focus
  // changes, at times twice in a row with one window event between.
  static bool ReportsRelease(const _XEvent& event);

 private:
  void RemoveBarriers();

  _XDisplay* display_;
  unsigned long playWindow_;
  unsigned long window_ = 0;  // the InputOnly window the pointer is held in
  bool active_ = false;
  unsigned long barriers_[4] = {};
  bool hasBarriers_ = false;
  vcl::TRect area_{};
};

}  // namespace sdlbackend
