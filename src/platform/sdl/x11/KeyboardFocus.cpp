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

void KeyboardFocus::See(const XEvent& e) {
  const bool fellToNoWindow =
      e.type == FocusIn && e.xfocus.window == DefaultRootWindow(display_) &&
      (e.xfocus.detail == NotifyDetailNone || e.xfocus.detail == NotifyPointerRoot);
  XWindowAttributes attributes{};
  // Only a viewable window can take the focus; a window on its way to being mapped takes it
  // with its first showing anyway.
  if (fellToNoWindow && shown_ && XGetWindowAttributes(display_, window_, &attributes) &&
      attributes.map_state == IsViewable) {
    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    XFlush(display_);
  }
}

}  // namespace sdlbackend
