// The display session for video drivers that no session of their own serves (SDL's headless
// drivers, which tests ask for): SDL's own calls. The screen is SDL's first display, the window's
// frames go through SDL's window surface, and the confinement is SDL's mouse rectangle, which
// holds while the window has the focus.
#pragma once

#include <memory>

#include "platform/sdl/DisplaySession.h"
#include "platform/sdl/SdlPointer.h"

namespace sdlbackend {

class PlainSession final : public DisplaySession {
 public:
  vcl::TRect Screen() override;
  // Nothing is shared to claim.
  bool ClaimSingleInstance() override { return true; }
  std::unique_ptr<FramePainter> Attach(SDL_Window* window, bool fullScreen) override;
  void PlaceWindow(const vcl::TRect& bounds, bool fullScreen) override;
  void ShowWindow(bool visible) override;
  bool BeforeTranslate(SDL_Event&) override { return true; }
  void SetPointerVisible(bool visible) override { ShowSdlPointer(visible); }
  bool Confine(const vcl::TRect* area) override;
  bool Warp(vcl::TPoint position) override { return WarpSdlPointer(position); }
  vcl::TPoint PointerPosition() override { return SdlPointerPosition(); }

 private:
  bool ApplyConfinement();

  SDL_Window* window_ = nullptr;
  bool hasConfinement_ = false;
  vcl::TRect confinement_{};
};

}  // namespace sdlbackend
