// The native Wayland session: the toy on a Wayland compositor without XWayland.
//
// SDL's Wayland driver keeps the window (its xdg_toplevel), the keyboard and the pointer. What the
// session adds:
//   - full screen where the compositor puts a new full-screen window (sway: the focused output),
//     asked for on the xdg_toplevel with no output named: SDL would name its first display;
//   - the screen: the output the window is on, once SDL has heard the surface enter it (the first
//     output until then; the core hears of the change and the form covers the new screen), in
//     physical pixels, so that on an output of scale 2 the screen, the pointer's corner and the
//     pictures are physical pixels;
//   - painting on shared memory (WaylandPainter);
//   - the pointer held and warped: Wayland has no warp, so the compositor's pointer is locked
//     and hidden (zwp_locked_pointer, through SDL's relative mouse mode) and the session keeps its
//     own from relative motion (zwp_relative_pointer), held inside the confinement; a warp sets
//     it. SDL's own idea of the position is of no use there: the pointer's entry into the window
//     moves it to where the compositor's pointer was, after the start's warp;
//   - one toy per desktop session (WaylandInstance);
//   - a broken connection ends the program with one line and exit status 1.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/sdl/DisplaySession.h"

struct wl_surface;
struct xdg_toplevel;

namespace sdlbackend {

class WaylandConnection;
class WaylandInstance;
struct WaylandOutput;

class WaylandSession final : public DisplaySession {
 public:
  // SDL's video runs on its Wayland driver. Throws std::runtime_error naming what the compositor
  // lacks.
  WaylandSession();
  ~WaylandSession() override;

  vcl::TRect Screen() override;
  bool ClaimSingleInstance() override;
  std::unique_ptr<FramePainter> Attach(SDL_Window* window, bool fullScreen) override;
  void PlaceWindow(const vcl::TRect& bounds, bool fullScreen) override;
  void ShowWindow(bool visible) override;
  bool BeforeTranslate(SDL_Event& event) override;
  bool TakeScreenChange() override;
  void SetPointerVisible(bool visible) override;
  bool Confine(const vcl::TRect* area) override;
  bool Warp(vcl::TPoint position) override;
  vcl::TPoint PointerPosition() override;

 private:
  const WaylandOutput* PlayOutput() const;
  int Scale() const;
  xdg_toplevel* Toplevel() const;
  void AskFullScreen();
  void LeaveFullScreen();
  void ApplyConfinement();
  bool Locked() const;
  // Moves our pointer by `dx`, `dy` physical pixels, held inside the confinement.
  void MovePointer(double dx, double dy);
  vcl::TPoint HeldPointer() const;

  std::set<std::string> filesBeforeGl_;  // what was mapped before SDL's first window
  std::shared_ptr<WaylandConnection> connection_;
  std::unique_ptr<WaylandInstance> instance_;
  SDL_Window* window_ = nullptr;
  wl_surface* surface_ = nullptr;
  bool fullScreen_ = false;
  bool shown_ = false;
  // The output played on, by its global name.
  std::uint32_t playOutput_ = 0;
  std::uint32_t lockedOn_ = 0;  // the output the window was on when the pointer lock began
  // The output, screen and scale the core last heard of.
  std::uint32_t reportedOutput_ = 0;
  vcl::TRect reportedScreen_;
  int reportedScale_ = 1;
  std::optional<vcl::TRect> confinement_;
  // Where our pointer is while the compositor's is locked, in physical pixels with the fractions
  // of relative motion kept.
  double pointerX_ = 0;
  double pointerY_ = 0;
};

}  // namespace sdlbackend
