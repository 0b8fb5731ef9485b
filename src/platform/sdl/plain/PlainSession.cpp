/*
 * Keeps the attached window and the wanted confinement. A confinement asked for before Attach is
 * stored and applied once the window exists, and each application converts it from screen to
 * window coordinates.
 */
#include "platform/sdl/plain/PlainSession.h"

#include <SDL.h>

#include "platform/sdl/SurfacePainter.h"

namespace sdlbackend {

vcl::TRect PlainSession::Screen() {
  SDL_Rect r{};
  if (SDL_GetDisplayBounds(0, &r) != 0) return {};
  // SDL's x, y, w, h become Left, Top, Right, Bottom; a failed query gives an empty rectangle.
  return {r.x, r.y, r.x + r.w, r.y + r.h};
}

std::unique_ptr<FramePainter> PlainSession::Attach(SDL_Window* window, bool /*fullScreen*/) {
  // The painter is made before window_ is stored, so a window whose surface it rejects by throwing
  // is never kept.
  auto painter = std::make_unique<SurfacePainter>(window);
  window_ = window;
  if (hasConfinement_) ApplyConfinement();
  return painter;
}

void PlainSession::PlaceWindow(const vcl::TRect& bounds, bool /*fullScreen*/) {
  if (!window_) return;
  SDL_SetWindowPosition(window_, bounds.Left, bounds.Top);
  SDL_SetWindowSize(window_, bounds.Width(), bounds.Height());
}

void PlainSession::ShowWindow(bool visible) {
  if (!window_) return;
  if (visible) {
    SDL_ShowWindow(window_);
  } else {
    SDL_HideWindow(window_);
  }
}

bool PlainSession::Confine(const vcl::TRect* area) {
  hasConfinement_ = area != nullptr;
  if (area) confinement_ = *area;
  // Without a window the request is only stored, and it counts as a success.
  return window_ ? ApplyConfinement() : true;
}

bool PlainSession::ApplyConfinement() {
  if (!hasConfinement_) return SDL_SetWindowMouseRect(window_, nullptr) == 0;
  // SDL's rectangle is in window coordinates.
  int wx = 0, wy = 0;
  SDL_GetWindowPosition(window_, &wx, &wy);
  // Worked example: a confinement of {100,50,400,300} with the window at (80,40) gives the SDL
  // rectangle {20,10,300,250}, using the window's position at the time of this call.
  const SDL_Rect r{confinement_.Left - wx, confinement_.Top - wy, confinement_.Width(),
                   confinement_.Height()};
  return SDL_SetWindowMouseRect(window_, &r) == 0;
}

}  // namespace sdlbackend
