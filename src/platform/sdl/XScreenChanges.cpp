#include "platform/sdl/XScreenChanges.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace sdlbackend {
namespace {
int g_randrEvents = -1;  // RandR's first event number on the watched connection
}  // namespace

Display* WatchScreenChanges(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  Display* display = info.info.x11.display;
  const Window root = DefaultRootWindow(display);
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, root, &attributes);
  XSelectInput(display, root, attributes.your_event_mask | StructureNotifyMask);
  int events = 0, errors = 0;
  if (XRRQueryExtension(display, &events, &errors)) {
    g_randrEvents = events;
    // One mask per client and window: SDL's own (output changes, for its display list) is kept
    // in it.
    XRRSelectInput(display, root,
                   RRScreenChangeNotifyMask | RROutputChangeNotifyMask | RRCrtcChangeNotifyMask);
  }
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  return display;
}

bool ReportsScreenChange(const SDL_Event& event) {
  if (event.type != SDL_SYSWMEVENT || event.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
  XEvent& e = event.syswm.msg->msg.x11.event;
  const bool rootConfigured =
      e.type == ConfigureNotify && e.xconfigure.window == DefaultRootWindow(e.xany.display);
  const bool randr = g_randrEvents >= 0 && (e.type == g_randrEvents + RRScreenChangeNotify ||
                                            e.type == g_randrEvents + RRNotify);
  if (!rootConfigured && !randr) return false;
  // Xlib keeps the screen's size from the connection's start until told otherwise.
  XRRUpdateConfiguration(&e);
  return true;
}

}  // namespace sdlbackend
