#include "platform/sdl/x11/PointerConfinement.h"

#include <X11/Xlib.h>

namespace sdlbackend {

PointerConfinement::~PointerConfinement() {
  Release();
  if (window_) XDestroyWindow(display_, window_);
  XFlush(display_);
}

bool PointerConfinement::Confine(const vcl::TRect& area, bool fresh) {
  if (fresh && active_) {
    XUngrabPointer(display_, CurrentTime);
    active_ = false;
  }
  const Window root = DefaultRootWindow(display_);
  const auto width = static_cast<unsigned>(area.Width());
  const auto height = static_cast<unsigned>(area.Height());
  if (!window_) {
    // InputOnly: it draws nothing. Override-redirect: a window manager leaves it where it is.
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    window_ = XCreateWindow(display_, root, area.Left, area.Top, width, height, 0, 0, InputOnly,
                            CopyFromParent, CWOverrideRedirect, &attributes);
  } else {
    XMoveResizeWindow(display_, window_, area.Left, area.Top, width, height);
  }
  // confine_to needs a viewable window, but the X server confines to its shape whatever lies over
  // it. At the bottom of the stack it never takes an event or a crossing from the play window.
  XMapWindow(display_, window_);
  XLowerWindow(display_, window_);

  // The grab window is the root: it is always viewable. With owner_events the events of SDL's own
  // windows reach them as usual, and the pointer shape stays the one of the window under the
  // pointer (the hidden one over the play window); events for other programs' windows are dropped
  // while the grab lasts, which is why it lasts only while the play window has the focus.
  const int status = XGrabPointer(display_, root, True, 0, GrabModeAsync, GrabModeAsync, window_,
                                  None, CurrentTime);
  active_ = status == GrabSuccess;
  if (!active_) XUnmapWindow(display_, window_);
  XSync(display_, False);
  return active_;
}

bool PointerConfinement::ReportsRelease(const XEvent& e) {
  return (e.type == EnterNotify || e.type == LeaveNotify) && e.xcrossing.mode == NotifyUngrab;
}

void PointerConfinement::Release() {
  if (!window_) {
    XSync(display_, False);
    return;
  }
  if (active_) XUngrabPointer(display_, CurrentTime);
  active_ = false;
  XUnmapWindow(display_, window_);
  XSync(display_, False);
}

}  // namespace sdlbackend
