// The display session on an X server (also XWayland): the primary monitor as the screen, the
// full-screen state through the window manager, confinement by a pointer grab that holds against
// warps, solid areas and pictures painted by the X server, one toy per display, and the keyboard
// focus kept where no window manager keeps it.
//
// The session owns SDL's one event filter: it lets SDL queue the X events of a released grab (they
// wake the event loop, which takes the grab back) and shows every X event to the focus watch;
// the other X events stay out of SDL's queue.
#pragma once

#include <memory>

#include "platform/sdl/DisplaySession.h"
#include "platform/sdl/SdlPointer.h"
#include "platform/sdl/x11/KeyboardFocus.h"
#include "platform/sdl/x11/PointerConfinement.h"
#include "platform/sdl/x11/PointerDevices.h"
#include "platform/sdl/x11/SingleInstance.h"
#include "platform/sdl/x11/XFullScreen.h"
#include "platform/sdl/x11/XMonitors.h"

namespace sdlbackend {

class X11Session final : public DisplaySession {
 public:
  // Reads the monitors on a short connection of its own: SDL has no window to lend its own yet.
  X11Session();
  ~X11Session() override;
  X11Session(const X11Session&) = delete;
  X11Session& operator=(const X11Session&) = delete;

  vcl::TRect Screen() override { return monitor_.Bounds; }
  bool ClaimSingleInstance() override;
  std::unique_ptr<FramePainter> Attach(SDL_Window* window, bool fullScreen) override;
  void PlaceWindow(const vcl::TRect& bounds, bool fullScreen) override;
  void ShowWindow(bool visible) override;
  bool BeforeTranslate(SDL_Event& event) override;
  void SetPointerVisible(bool visible) override { ShowSdlPointer(visible); }
  bool Confine(const vcl::TRect* area) override;
  bool Warp(vcl::TPoint position) override;
  vcl::TPoint PointerPosition() override { return SdlPointerPosition(); }

 private:
  // Each X event SDL hands the filter, to the parts in a fixed order; whether SDL queues it.
  static int Filter(void* self, SDL_Event* event);
  // Takes the grab for the confinement asked for, if any; says once when the X server refuses.
  bool HoldPointer();

  XMonitor monitor_;
  std::unique_ptr<SingleInstance> instance_;
  SDL_Window* window_ = nullptr;
  // From Attach() on:
  std::unique_ptr<PointerConfinement> grab_;
  std::unique_ptr<PointerDevices> devices_;
  std::unique_ptr<XFullScreen> fullScreen_;
  std::unique_ptr<KeyboardFocus> focus_;
  bool filtering_ = false;
  bool wantsFullScreen_ = false;
  bool visible_ = false;
  bool hasConfinement_ = false;
  vcl::TRect confinement_{};
  bool refusalReported_ = false;
};

}  // namespace sdlbackend
