// The display session on an X server (also XWayland): the primary monitor as the screen, the
// full-screen state through the window manager, confinement by a pointer grab that holds against
// warps, solid areas and pictures painted by the X server, one toy per display, and the keyboard
// focus kept where no window manager keeps it.
//
// The session owns SDL's one event filter: it lets SDL queue the X events of a released grab (they
// wake the event loop, which takes the grab back), of a changed screen, and of the keys (the
// session takes their characters itself), and shows every X event to the focus watch; the other
// X events stay out of SDL's queue.
#pragma once

#include <bitset>
#include <memory>
#include <optional>
#include <string>

#include "platform/sdl/DisplaySession.h"
#include "platform/sdl/SdlPointer.h"
#include "platform/sdl/x11/KeyboardFocus.h"
#include "platform/sdl/x11/PointerConfinement.h"
#include "platform/sdl/x11/PointerDevices.h"
#include "platform/sdl/x11/SingleInstance.h"
#include "platform/sdl/x11/XFullScreen.h"
#include "platform/sdl/x11/XMonitors.h"
#include "platform/sdl/x11/XScreenChanges.h"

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
  bool TakeScreenChange() override;
  std::optional<std::string> KeyText() override;
  void SetPointerVisible(bool visible) override { ShowSdlPointer(visible); }
  bool Confine(const vcl::TRect* area) override;
  bool Warp(vcl::TPoint position) override;
  vcl::TPoint PointerPosition() override { return SdlPointerPosition(); }

 private:
  // Each X event SDL hands the filter, to the parts in a fixed order; whether SDL queues it.
  static int Filter(void* self, SDL_Event* event);
  // Takes the grab for the confinement asked for, if any; says once when the X server refuses.
  bool HoldPointer();
  // The area the pointer is held in: the confinement, never onto another monitor.
  vcl::TRect HeldArea() const;
  // Whether a motion report shows the pointer outside a grab's confinement.
  bool Escaped(const SDL_Event& motion) const;
  // Takes the primary monitor as it now is.
  void FollowMonitor();
  // An X key event, before SDL's own key event for it: keeps its characters, or turns it into
  // the key event SDL gives none of. Whether the core is to translate `e`.
  bool SeeKey(SDL_Event& e, const union _XEvent& x);

  XMonitor monitor_;
  std::unique_ptr<SingleInstance> instance_;
  SDL_Window* window_ = nullptr;
  // From Attach() on:
  std::unique_ptr<PointerConfinement> grab_;
  std::unique_ptr<PointerDevices> devices_;
  std::unique_ptr<XFullScreen> fullScreen_;
  std::unique_ptr<KeyboardFocus> focus_;
  std::unique_ptr<XScreenChanges> screenChanges_;
  _XDisplay* display_ = nullptr;  // SDL's connection
  bool filtering_ = false;
  bool wantsFullScreen_ = false;
  bool visible_ = false;
  bool hasConfinement_ = false;
  vcl::TRect confinement_{};
  bool refusalReported_ = false;
  bool screenChanged_ = false;  // Screen() answers a new one, not yet told
  bool screenMoved_ = false;    // a full-screen window is to take the state again where it goes
  bool ownsText_ = false;       // SDL's text input is off
  std::optional<std::string> keyText_;  // of the X key press SDL's key-down comes next for
  std::bitset<256> unnamedHeld_;        // X keycodes of held keys SDL has no name for
};

}  // namespace sdlbackend
