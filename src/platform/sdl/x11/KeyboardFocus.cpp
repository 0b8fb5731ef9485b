#include "platform/sdl/x11/KeyboardFocus.h"

#include <X11/Xlib.h>

namespace sdlbackend {

KeyboardFocus::KeyboardFocus(Display* display, unsigned long window)
    : display_(display), window_(window) {
  // Focus changes of the root window come only to a client that asks for them; SDL's own mask on
  // the root is kept.
  const Window root = DefaultRootWindow(display_);
  XWindowAttributes attributes{};
  XGetWindowAttributes(display_, root, &attributes);
  XSelectInput(display_, root, attributes.your_event_mask | FocusChangeMask);
}

bool KeyboardFocus::Viewable() {
  // Only a viewable window can take the focus; a window on its way to being mapped takes it
  // with its first showing anyway.
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display_, window_, &attributes) && attributes.map_state == IsViewable;
}

bool KeyboardFocus::WindowManagerRuns() {
  // A window manager is the one client that redirects the root window's structure requests; the
  // root's all_event_masks is what every client selected there. (Asked at each click: a window
  // manager may start or end while the toy plays.)
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display_, DefaultRootWindow(display_), &attributes) &&
         (attributes.all_event_masks & SubstructureRedirectMask) != 0;
}

void KeyboardFocus::See(const XEvent& e) {
  if (!shown_) return;
  // To None or PointerRoot, or to the root itself from a window that reverted to its parent (not
  // the root's FocusIn of a keyboard grab on it, which another program's shortcut takes).
  const bool toRoot = e.xfocus.detail == NotifyInferior && e.xfocus.mode != NotifyGrab &&
                      e.xfocus.mode != NotifyUngrab;
  const bool fellToNoWindow =
      e.type == FocusIn && e.xfocus.window == DefaultRootWindow(display_) &&
      (e.xfocus.detail == NotifyDetailNone || e.xfocus.detail == NotifyPointerRoot || toRoot);
  Time when = CurrentTime;
  bool take = fellToNoWindow && Viewable();
  if (e.type == ButtonPress && e.xbutton.window == window_) {
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    take = focus != window_ && !WindowManagerRuns();
    when = e.xbutton.time;
  }
  if (!take) return;
  XSetInputFocus(display_, window_, RevertToParent, when);
  XFlush(display_);
}

}  // namespace sdlbackend
