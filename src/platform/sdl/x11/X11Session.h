// The display session on an X server (also XWayland): the primary monitor as the screen (or the
// one the window manager puts the full-screen window on), the
// full-screen state through the window manager, confinement by a pointer grab that holds against
// warps, solid areas and pictures painted by the X server, one toy per display, and the keyboard
// focus kept where no window manager keeps it.
//
// The pointer is held by the rule of platform/shared/PointerHold.h: the session tells it what it
// sees (the program's confinement, the window shown, SDL's focus events, a close request, a grab
// that SDL or the X server dropped) and follows it in one place, FollowHoldRule, after each batch
// of events and at each request; another window that takes the focus gets the pointer at once.
//
// The session owns SDL's one event filter: it lets SDL queue the X events of a released grab and
// of a pointer device added (they wake the event loop, which then follows the rule), of a changed
// screen, and of the keys (the session takes their characters itself), and shows every X event to
// the focus watch; the other X events stay out of SDL's queue.
#pragma once

#include <bitset>
#include <cstdint>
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
#include "platform/shared/PointerHold.h"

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
  void AfterEvents() override { FollowHoldRule(); }
  bool TakeScreenChange() override;
  std::optional<std::string> KeyText() override;
  void SetPointerVisible(bool visible) override { ShowSdlPointer(visible); }
  bool Confine(const vcl::TRect* area) override;
  bool Warp(vcl::TPoint position) override;
  vcl::TPoint PointerPosition() override { return SdlPointerPosition(); }

 private:
  // Each X event SDL hands the filter, to the parts in a fixed order; whether SDL queues it.
  static int Filter(void* self, SDL_Event* event);
  // Makes the grab what the pointer rule says: takes it, takes it again or lets it go, and puts
  // the pointer back where it was when a hold comes back. Says once when the X server refuses.
  // Returns false when it refused.
  bool FollowHoldRule();
  // The area the pointer is held in: the confinement, never onto another monitor.
  vcl::TRect HeldArea(const vcl::TRect& confinement) const;
  // Whether a motion report shows the pointer outside a grab's confinement.
  bool Escaped(const SDL_Event& motion) const;
  // Brings a motion report outside the area the rule holds the pointer in to its nearest point
  // inside.
  void KeepInside(SDL_Event& motion) const;
  // After a change of the X screen: the primary monitor as it now is, unless the window has been
  // following a monitor that is still there.
  void FollowMonitor();
  // Takes for the screen the monitor a window manager has made the full-screen window cover,
  // where that is not the one asked for: under Xwayland the compositor puts it on the output it
  // chooses (the focused one, the one with the pointer), whatever monitor it was asked for.
  void FollowWindow();
  // Where the window is on the X screen, in root coordinates.
  vcl::TRect WindowArea() const;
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
  unsigned long xWindow_ = 0;
  bool filtering_ = false;
  bool wantsFullScreen_ = false;
  bool visible_ = false;
  sharedplatform::PointerHold hold_;
  bool renewGrab_ = false;  // a pointer device came: the next hold is taken from scratch
  bool refusalReported_ = false;
  bool screenChanged_ = false;  // Screen() answers a new one, not yet told
  bool screenMoved_ = false;    // a full-screen window is to take the state again where it goes
  bool followsWindow_ = false;  // the monitor is the one the window manager put the window on
  // A move of the session's own, from when it was asked for until the window is seen there.
  bool placing_ = false;
  vcl::TRect placedAt_{};
  std::uint64_t placedTicks_ = 0;
  // The screen's top-left corner before it followed the window, until the confinement has
  // followed too and the pointer is carried to its place on the new screen.
  std::optional<vcl::TPoint> carryFrom_;
  vcl::TRect windowAt_{};               // where the window was last seen, in root coordinates
  bool ownsText_ = false;               // SDL's text input is off
  std::optional<std::string> keyText_;  // of the X key press SDL's key-down comes next for
  bool keyPressSeen_ = false;           // SDL's key-down that comes next has its X key press
  bool keysAtFocus_ = false;            // the key-downs SDL reports next are of keys held then
  std::bitset<256> unnamedHeld_;        // X keycodes of held keys SDL has no name for
};

}  // namespace sdlbackend
