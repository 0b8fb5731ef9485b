#include "platform/sdl/x11/PointerConfinement.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace sdlbackend {

PointerConfinement::~PointerConfinement() {
  Release();
  if (window_) XDestroyWindow(display_, window_);
  XFlush(display_);
}

bool PointerConfinement::Confine(const vcl::TRect& area) {
  RemoveBarriers();
  area_ = area;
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

  // The grab window is the root: it is always viewable, even before the play window is shown or
  // after it is hidden. With owner_events the events of SDL's own windows reach them as usual,
  // and the pointer shape stays the one of the window under the pointer (the hidden one over the
  // play window); events for other programs' windows are dropped while the grab lasts.
  const int status = XGrabPointer(display_, root, True, 0, GrabModeAsync, GrabModeAsync, window_,
                                  None, CurrentTime);
  active_ = status == GrabSuccess;
  if (!active_) XUnmapWindow(display_, window_);
  XSync(display_, False);
  return active_;
}

bool PointerConfinement::TakeAgain() {
  if (!active_) return false;
  XUngrabPointer(display_, CurrentTime);
  active_ = false;
  return Confine(area_);
}

bool PointerConfinement::ReportsRelease(const XEvent& e) {
  return (e.type == EnterNotify || e.type == LeaveNotify) && e.xcrossing.mode == NotifyUngrab;
}

void PointerConfinement::ConfineWithoutGrab(const vcl::TRect& area) {
  if (active_) {
    XUngrabPointer(display_, CurrentTime);
    active_ = false;
    XUnmapWindow(display_, window_);
  }
  RemoveBarriers();
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XFixesQueryExtension(display_, &event, &error) ||
      !XFixesQueryVersion(display_, &major, &minor) || major < 5) {
    XSync(display_, False);
    return;
  }
  // A vertical barrier at x holds the pointer at x coming from the right and at x - 1 coming from
  // the left: the four edges of the area, right and bottom exclusive, block every direction.
  const Window root = DefaultRootWindow(display_);
  const int l = area.Left, t = area.Top, r = area.Right, b = area.Bottom;
  barriers_[0] = XFixesCreatePointerBarrier(display_, root, l, t, l, b, 0, 0, nullptr);
  barriers_[1] = XFixesCreatePointerBarrier(display_, root, r, t, r, b, 0, 0, nullptr);
  barriers_[2] = XFixesCreatePointerBarrier(display_, root, l, t, r, t, 0, 0, nullptr);
  barriers_[3] = XFixesCreatePointerBarrier(display_, root, l, b, r, b, 0, 0, nullptr);
  hasBarriers_ = true;
  XSync(display_, False);
}

void PointerConfinement::RemoveBarriers() {
  if (!hasBarriers_) return;
  for (unsigned long& barrier : barriers_) {
    if (barrier) XFixesDestroyPointerBarrier(display_, barrier);
    barrier = 0;
  }
  hasBarriers_ = false;
}

bool PointerConfinement::PlayWindowViewable() {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display_, playWindow_, &attributes) &&
         attributes.map_state == IsViewable;
}

void PointerConfinement::Release() {
  RemoveBarriers();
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
