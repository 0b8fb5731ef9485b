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
  explicit PointerConfinement(_XDisplay* display) : display_(display) {}
  ~PointerConfinement();
  PointerConfinement(const PointerConfinement&) = delete;
  PointerConfinement& operator=(const PointerConfinement&) = delete;

  // Confines the pointer to `area` (root window coordinates, right and bottom exclusive); a grab
  // the program holds already is changed to the new area. With `fresh`, a grab held is let go
  // first and taken anew: Xwayland turns a grab into a compositor pointer lock only at the moment
  // it is taken, and only if the seat has a pointer. Returns false when the X server refused the
  // grab (another program holds one).
  bool Confine(const vcl::TRect& area, bool fresh = false);
  void Release();
  // Whether the grab is held.
  bool Active() const { return active_; }

  // Whether an X event shows that a pointer grab has ended: the X server sends crossing events
  // when a grab is released. SDL releases every grab when its window's focus changes, at times
  // twice in a row with one window event between.
  static bool ReportsRelease(const _XEvent& event);

 private:
  _XDisplay* display_;
  unsigned long window_ = 0;  // the InputOnly window the pointer is held in
  bool active_ = false;
};

}  // namespace sdlbackend
