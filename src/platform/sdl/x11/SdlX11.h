// What SDL's X11 driver lends the session: the X connection and window behind an SDL window, and
// the X event inside an SDL_SYSWMEVENT. The only place that asks SDL for them.
#pragma once

#include <optional>

struct _XDisplay;
struct SDL_Window;
union SDL_Event;
union _XEvent;

namespace sdlbackend {

struct XWindowRef {
  _XDisplay* Display = nullptr;  // SDL's own connection
  unsigned long Window = 0;
};

// The X window of an SDL window; nothing when SDL does not run it on X11.
std::optional<XWindowRef> XWindowOf(SDL_Window* window);

// The X event an SDL event carries; nullptr for every other event.
const _XEvent* XEventOf(const SDL_Event& event);

}  // namespace sdlbackend
