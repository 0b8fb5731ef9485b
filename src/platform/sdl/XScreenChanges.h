// Notice of the X screen changing under the program: monitors added or removed (RandR 1.5
// monitors, which `xrandr --setmonitor` and a hot-plugged output change), another primary one, a
// new resolution.
//
// The X server tells every such change by a ConfigureNotify of the root window (a new size, or the
// same size for a changed monitor list, which it sends so that Xinerama clients look again) or by
// RandR's screen and output notifications. Neither reaches SDL's queue on its own.
#pragma once

struct _XDisplay;
struct SDL_Window;
union SDL_Event;

namespace sdlbackend {

// For a window on X11: asks the X server for those notifications on the root window of SDL's
// connection, keeping what SDL selected there already, and returns that connection; nothing for
// other video drivers.
_XDisplay* WatchScreenChanges(SDL_Window* window);

// Whether an event (SDL's SDL_SYSWMEVENT of an X event) tells that the screen may have changed.
// Also brings Xlib's own idea of the screen's size up to date.
bool ReportsScreenChange(const SDL_Event& event);

}  // namespace sdlbackend
