/*
 * Finds the X display and window behind an SDL window, and the X event inside an SDL_SYSWMEVENT;
 * both give nothing when SDL is not on X11.
 */
#include "platform/sdl/x11/SdlX11.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace sdlbackend {

std::optional<XWindowRef> XWindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo needs the compiled SDL version filled in before it answers.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  return XWindowRef{info.info.x11.display, info.info.x11.window};
}

const XEvent* XEventOf(const SDL_Event& event) {
  if (event.type != SDL_SYSWMEVENT || !event.syswm.msg ||
      event.syswm.msg->subsystem != SDL_SYSWM_X11)
    return nullptr;
  return &event.syswm.msg->msg.x11.event;
}

}  // namespace sdlbackend
