#include "platform/sdl/wayland/WaylandSession.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <stdexcept>
#include <string>

#include "platform/sdl/SdlReason.h"
#include "platform/sdl/wayland/LeftoverLibraries.h"
#include "platform/sdl/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandInstance.h"
#include "platform/wayland/WaylandPainter.h"
#include "xdg-shell-client-protocol.h"

namespace sdlbackend {
namespace {

// The mouse id of the motion events that warps report.
constexpr Uint32 kWarpMotion = 0x6b656c70;

bool WaylandInfo(SDL_Window* window, SDL_SysWMinfo& info) {
  SDL_VERSION(&info.version);
  return SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_WAYLAND;
}

// SDL tells its connection only through a window's description: a hidden window that never gets a
// role, made and dropped before the play window exists.
wl_display* SdlDisplay() {
  SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
  if (!probe)
    throw std::runtime_error("cannot reach SDL's Wayland connection: " +
                             SdlReason("SDL makes no window"));
  SDL_SysWMinfo info;
  const bool found = WaylandInfo(probe, info);
  SDL_DestroyWindow(probe);
  if (!found || !info.info.wl.display)
    throw std::runtime_error("cannot reach SDL's Wayland connection: SDL tells no wl_display");
  return info.info.wl.display;
}

}  // namespace

WaylandSession::WaylandSession()
    : filesBeforeGl_(MappedFiles()), connection_(WaylandConnection::Open(SdlDisplay())) {
  // The probe window's OpenGL is unloaded with it, but for what cannot be.
  ReleaseLeftoverLibraries(filesBeforeGl_);
  connection_->EndProgramWhenLost();
}

WaylandSession::~WaylandSession() {
  if (window_) {
    SDL_SetWindowMouseRect(window_, nullptr);
    SDL_SetRelativeMouseMode(SDL_FALSE);
  }
  instance_.reset();
}

const WaylandOutput* WaylandSession::PlayOutput() const {
  const auto& outputs = connection_->Outputs();
  for (const auto& o : outputs)
    if (o->Name == playOutput_) return o.get();
  return outputs.empty() ? nullptr : outputs.front().get();
}

int WaylandSession::Scale() const {
  const WaylandOutput* o = PlayOutput();
  return o ? o->Scale : 1;
}

vcl::TRect WaylandSession::Screen() {
  // Global coordinates here are the window's: Wayland tells a client nothing of where its
  // window lies.
  const WaylandOutput* o = PlayOutput();
  if (!o) return {};
  return o->Turned ? vcl::TRect{0, 0, o->Height, o->Width} : vcl::TRect{0, 0, o->Width, o->Height};
}

bool WaylandSession::TakeScreenChange() {
  if (!window_) return false;
  connection_->DispatchPending();  // the outputs' news that SDL's reading queued for us
  // SDL moves its window to the display whose output the surface entered last (and keeps a
  // full-screen window on it): its displays are the outputs in our order. A hidden window is on
  // none, and keeps the last one.
  const auto& outputs = connection_->Outputs();
  const int display = shown_ ? SDL_GetWindowDisplayIndex(window_) : -1;
  if (display >= 0 && static_cast<std::size_t>(display) < outputs.size() &&
      static_cast<std::size_t>(SDL_GetNumVideoDisplays()) == outputs.size())
    playOutput_ = outputs[static_cast<std::size_t>(display)]->Name;
  const WaylandOutput* o = PlayOutput();
  const std::uint32_t output = o ? o->Name : 0;
  const vcl::TRect screen = Screen();
  const int scale = Scale();
  if (output == reportedOutput_ && screen == reportedScreen_ && scale == reportedScale_)
    return false;
  reportedOutput_ = output;
  reportedScreen_ = screen;
  reportedScale_ = scale;
  return true;
}

bool WaylandSession::ClaimSingleInstance() {
  instance_ = WaylandInstance::Claim(*connection_);
  return instance_ != nullptr;
}

std::unique_ptr<FramePainter> WaylandSession::Attach(SDL_Window* window, bool fullScreen) {
  SDL_SysWMinfo info;
  if (!WaylandInfo(window, info) || !info.info.wl.surface)
    throw std::runtime_error("cannot draw on this screen: SDL tells no wl_surface for the window");
  window_ = window;
  surface_ = info.info.wl.surface;
  // SDL 2.26 makes every Wayland window an OpenGL one and loads EGL for it. Nothing here draws
  // with OpenGL: give it back. SDL's window keeps only its wl_egl_window, which is libwayland's.
  SDL_GL_UnloadLibrary();
  ReleaseLeftoverLibraries(filesBeforeGl_);
  // Until SDL hears otherwise the window is on the first output.
  if (const WaylandOutput* o = PlayOutput()) playOutput_ = o->Name;
  reportedOutput_ = playOutput_;
  reportedScreen_ = Screen();
  reportedScale_ = Scale();
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(window, &x, &y);
  SDL_GetWindowSize(window, &w, &h);
  // The core made it at the framework's bounds, which are physical pixels.
  PlaceWindow({x, y, x + w, y + h}, fullScreen);
  ApplyConfinement();
  // The painter goes before the session (the core's order), so it may ask the session.
  return std::make_unique<WaylandPainter>(connection_, window, surface_,
                                          [this] { return Scale(); });
}

void WaylandSession::PlaceWindow(const vcl::TRect& bounds, bool fullScreen) {
  fullScreen_ = fullScreen;
  if (!window_) return;
  // SDL's window is in logical pixels.
  const int s = Scale();
  const int width = bounds.Width() / s > 0 ? bounds.Width() / s : 1;
  const int height = bounds.Height() / s > 0 ? bounds.Height() / s : 1;
  if (fullScreen) {
    // No position: SDL finds its window's display from it until it hears where the compositor
    // put the window, and the full-screen window's place is the compositor's to choose.
    SDL_SetWindowSize(window_, width, height);
    AskFullScreen();
    return;
  }
  SDL_SetWindowFullscreen(window_, 0);
  LeaveFullScreen();
  SDL_SetWindowPosition(window_, bounds.Left / s, bounds.Top / s);
  SDL_SetWindowSize(window_, width, height);
}

xdg_toplevel* WaylandSession::Toplevel() const {
  // SDL makes the window's role when it shows the window, and drops it when it hides it.
  SDL_SysWMinfo info;
  return window_ && WaylandInfo(window_, info) ? info.info.wl.xdg_toplevel : nullptr;
}

void WaylandSession::AskFullScreen() {
  // Not through SDL, which names the output of its display for the window: its first one until
  // the window has been on another. With none named the compositor chooses, as for any new
  // full-screen window; SDL follows the state the compositor then configures, and a window SDL
  // knows to be full screen that way stays where it is.
  if (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) return;
  xdg_toplevel* toplevel = Toplevel();
  if (!toplevel) return;  // asked when shown
  // mutter makes a window of one fixed size full screen only when that size is the output's:
  // the window takes any size (from the next commit, which the next frame makes).
  xdg_toplevel_set_min_size(toplevel, 0, 0);
  xdg_toplevel_set_max_size(toplevel, 0, 0);
  xdg_toplevel_set_fullscreen(toplevel, nullptr);
  connection_->Flush();
}

void WaylandSession::LeaveFullScreen() {
  xdg_toplevel* toplevel = Toplevel();
  if (!toplevel) return;
  // SDL leaves only a state it has heard of: the request may still be on its way. The window's
  // fixed size comes back with it.
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  xdg_toplevel_unset_fullscreen(toplevel);
  xdg_toplevel_set_min_size(toplevel, w, h);
  xdg_toplevel_set_max_size(toplevel, w, h);
  connection_->Flush();
}

void WaylandSession::ShowWindow(bool visible) {
  shown_ = visible;
  if (!window_) return;
  if (visible) {
    SDL_ShowWindow(window_);
    if (fullScreen_) AskFullScreen();
  } else {
    SDL_HideWindow(window_);
  }
}

bool WaylandSession::BeforeTranslate(SDL_Event& event) {
  // SDL turns a broken connection into SDL_QUIT, which would be the close road.
  if (connection_->Broken()) EndOnLostCompositor();
  if (instance_ && instance_->IsRequest(event)) {
    instance_->Answer(event, surface_);
    return false;
  }
  if (!Locked()) return true;
  switch (event.type) {
    case SDL_MOUSEMOTION: {
      if (event.motion.which == kWarpMotion) return true;
      // Our relative pointer has had the same motion as SDL's, read in the same go: all of it
      // since the last event. Nothing new means SDL's event told an absolute position (the
      // pointer's entry) or motion an earlier event already took.
      const WaylandConnection::Motion m = connection_->TakeMotion();
      if (m.PointerAppeared) {
        // SDL locks the pointers it has when the lock is asked for, not a new one.
        SDL_SetRelativeMouseMode(SDL_FALSE);
        ApplyConfinement();
      }
      const vcl::TPoint before = HeldPointer();
      for (const WaylandConnection::Step& step : m.Steps)
        MovePointer(step.Dx * Scale(), step.Dy * Scale());
      const vcl::TPoint after = HeldPointer();
      SDL_WarpMouseInWindow(window_, after.X, after.Y);  // SDL's position follows ours
      if (after == before) return false;
      event.motion.x = after.X;
      event.motion.y = after.Y;
      event.motion.xrel = after.X - before.X;
      event.motion.yrel = after.Y - before.Y;
      return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const vcl::TPoint p = HeldPointer();
      event.button.x = p.X;
      event.button.y = p.Y;
      return true;
    }
    default:
      return true;
  }
}

bool WaylandSession::Locked() const {
  return window_ && confinement_ && SDL_GetRelativeMouseMode();
}

void WaylandSession::MovePointer(double dx, double dy) {
  const vcl::TRect& c = *confinement_;
  const auto hold = [](double v, int low, int high) {
    return v < low ? low : (v > high ? high : v);
  };
  pointerX_ = hold(pointerX_ + dx, c.Left, c.Right - 1);
  pointerY_ = hold(pointerY_ + dy, c.Top, c.Bottom - 1);
}

vcl::TPoint WaylandSession::HeldPointer() const {
  return {static_cast<int>(pointerX_), static_cast<int>(pointerY_)};
}

void WaylandSession::SetPointerVisible(bool visible) {
  SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

bool WaylandSession::Confine(const vcl::TRect* area) {
  if (area) {
    confinement_ = *area;
  } else {
    confinement_.reset();
  }
  if (!window_) return true;
  ApplyConfinement();
  return SDL_GetRelativeMouseMode() == (confinement_ ? SDL_TRUE : SDL_FALSE);
}

void WaylandSession::ApplyConfinement() {
  if (!window_) return;
  if (!confinement_) {
    SDL_SetWindowMouseRect(window_, nullptr);
    SDL_SetRelativeMouseMode(SDL_FALSE);
    return;
  }
  // Locked, the compositor's pointer stays put and hidden while ours moves from the relative
  // motion, held inside the confinement: every warp then lands, and nothing else can move it.
  const bool wasLocked = SDL_GetRelativeMouseMode();
  const vcl::TPoint now = PointerPosition();
  // sway brings its pointer into a locked surface when the lock starts, but by where the window
  // stood before it went full screen on its output (the middle of the first output, seen with a
  // window that went to the second): off the window the locked pointer then stays, and no
  // motion comes. Taken again once the window is on its output, the lock brings it in.
  if (wasLocked && lockedOn_ != playOutput_) SDL_SetRelativeMouseMode(SDL_FALSE);
  SDL_SetRelativeMouseMode(SDL_TRUE);
  lockedOn_ = playOutput_;
  const SDL_Rect r{confinement_->Left, confinement_->Top, confinement_->Width(),
                   confinement_->Height()};
  SDL_SetWindowMouseRect(window_, &r);
  if (!wasLocked) {
    connection_->TakeMotion();  // motion from before the lock is not ours to follow
    pointerX_ = now.X;
    pointerY_ = now.Y;
  }
  MovePointer(0, 0);
}

bool WaylandSession::Warp(vcl::TPoint position) {
  if (!Locked()) return false;
  const vcl::TPoint before = HeldPointer();
  pointerX_ = position.X;
  pointerY_ = position.Y;
  MovePointer(0, 0);
  const vcl::TPoint p = HeldPointer();
  SDL_WarpMouseInWindow(window_, p.X, p.Y);
  if (!(p == before)) {
    // As an X server and Windows do, a pointer that a warp moved reports the move.
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(window_);
    e.motion.which = kWarpMotion;
    e.motion.state = SDL_GetMouseState(nullptr, nullptr);
    e.motion.x = p.X;
    e.motion.y = p.Y;
    e.motion.xrel = p.X - before.X;
    e.motion.yrel = p.Y - before.Y;
    SDL_PushEvent(&e);
  }
  return p == position;
}

vcl::TPoint WaylandSession::PointerPosition() {
  if (Locked()) return HeldPointer();
  int x = 0, y = 0;
  SDL_GetMouseState(&x, &y);
  return {x, y};
}

}  // namespace sdlbackend
