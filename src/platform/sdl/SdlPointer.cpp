/*
 * Thin wrappers over SDL's pointer calls, all in global screen coordinates rather than ones
 * relative to the window.
 */
#include "platform/sdl/SdlPointer.h"

#include <SDL.h>

namespace sdlbackend {

void ShowSdlPointer(bool visible) {
  SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

bool WarpSdlPointer(vcl::TPoint p) {
  // SDL_WarpMouseGlobal returns 0 on success and a negative value when the driver cannot warp.
  return SDL_WarpMouseGlobal(p.X, p.Y) == 0;
}

vcl::TPoint SdlPointerPosition() {
  int x = 0, y = 0;
  // Only the position is kept; the returned button mask is dropped.
  SDL_GetGlobalMouseState(&x, &y);
  return {x, y};
}

}  // namespace sdlbackend
