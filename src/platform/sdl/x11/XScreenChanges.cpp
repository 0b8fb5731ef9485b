#include "platform/sdl/x11/XScreenChanges.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace sdlbackend {

XScreenChanges::XScreenChanges(Display* display) : display_(display) {
  const Window root = DefaultRootWindow(display_);
  XWindowAttributes attributes{};
  XGetWindowAttributes(display_, root, &attributes);
  XSelectInput(display_, root, attributes.your_event_mask | StructureNotifyMask);
  int events = 0, errors = 0;
  if (XRRQueryExtension(display_, &events, &errors)) {
    randrEvents_ = events;
    // One mask per client and window: SDL's own (output changes, for its display list) stays in.
    XRRSelectInput(display_, root,
                   RRScreenChangeNotifyMask | RROutputChangeNotifyMask | RRCrtcChangeNotifyMask);
  }
}

bool XScreenChanges::Reports(const XEvent& e) const {
  const bool rootConfigured =
      e.type == ConfigureNotify && e.xconfigure.window == DefaultRootWindow(display_);
  const bool randr = randrEvents_ >= 0 && (e.type == randrEvents_ + RRScreenChangeNotify ||
                                           e.type == randrEvents_ + RRNotify);
  if (!rootConfigured && !randr) return false;
  // Xlib keeps the screen's size from the connection's start until told otherwise.
  XEvent copy = e;
  XRRUpdateConfiguration(&copy);
  return true;
}

}  // namespace sdlbackend
