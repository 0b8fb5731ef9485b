#include "platform/sdl/wayland/WaylandSession.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <stdexcept>
#include <string>

#include "platform/sdl/wayland/WaylandConnection.h"
#include "platform/sdl/wayland/WaylandInstance.h"
#include "platform/sdl/wayland/WaylandPainter.h"

namespace sdlbackend {
namespace {

bool WaylandInfo(SDL_Window* window, SDL_SysWMinfo& info) {
  SDL_VERSION(&info.version);
  return SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_WAYLAND;
}

// SDL tells its connection only through a window's description: a hidden window that never gets a
// role, made and dropped before the play window exists.
wl_display* SdlDisplay() {
  SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
  if (!probe)
    throw std::runtime_error(std::string("cannot reach SDL's Wayland connection: ") +
                             (*SDL_GetError() ? SDL_GetError() : "no window could be made"));
  SDL_SysWMinfo info;
  const bool found = WaylandInfo(probe, info);
  SDL_DestroyWindow(probe);
  if (!found || !info.info.wl.display)
    throw std::runtime_error("cannot reach SDL's Wayland connection: SDL tells no wl_display");
  return info.info.wl.display;
}

}  // namespace

WaylandSession::WaylandSession() : connection_(WaylandConnection::Open(SdlDisplay())) {
  connection_->EndProgramWhenLost();
  // SDL counts the pointer in the compositor's logical pixels; the framework's are physical.
  if (Scale() > 1)
    SDL_SetHint(SDL_HINT_MOUSE_RELATIVE_SPEED_SCALE, std::to_string(Scale()).c_str());
}

WaylandSession::~WaylandSession() {
  if (window_) {
    SDL_SetWindowMouseRect(window_, nullptr);
    SDL_SetRelativeMouseMode(SDL_FALSE);
  }
  instance_.reset();
}

int WaylandSession::Scale() const {
  const auto& outputs = connection_->Outputs();
  return outputs.empty() ? 1 : outputs.front()->Scale;
}

vcl::TRect WaylandSession::Screen() {
  // The first output, SDL's first display, is the one SDL makes the window full screen on.
  const auto& outputs = connection_->Outputs();
  if (outputs.empty()) return {};
  const WaylandOutput& o = *outputs.front();
  return o.Turned ? vcl::TRect{0, 0, o.Height, o.Width} : vcl::TRect{0, 0, o.Width, o.Height};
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
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(window, &x, &y);
  SDL_GetWindowSize(window, &w, &h);
  PlaceWindow({x, y, x + w, y + h}, fullScreen);
  ApplyConfinement();
  return std::make_unique<WaylandPainter>(connection_, window, surface_, Scale());
}

void WaylandSession::PlaceWindow(const vcl::TRect& bounds, bool fullScreen) {
  fullScreen_ = fullScreen;
  if (!window_) return;
  if (!fullScreen) SDL_SetWindowFullscreen(window_, 0);
  // SDL's window is in logical pixels, on the output whose logical area holds its centre.
  const int s = Scale();
  SDL_SetWindowPosition(window_, bounds.Left / s, bounds.Top / s);
  SDL_SetWindowSize(window_, bounds.Width() / s > 0 ? bounds.Width() / s : 1,
                    bounds.Height() / s > 0 ? bounds.Height() / s : 1);
  if (fullScreen) SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void WaylandSession::ShowWindow(bool visible) {
  if (!window_) return;
  if (visible) {
    SDL_ShowWindow(window_);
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
  return true;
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
  // Locked, the compositor's pointer stays put and hidden while SDL moves its own from the
  // relative motion, held inside the window's mouse rectangle: every warp then lands, and nothing
  // else can move it.
  SDL_SetRelativeMouseMode(SDL_TRUE);
  const SDL_Rect r{confinement_->Left, confinement_->Top, confinement_->Width(),
                   confinement_->Height()};
  SDL_SetWindowMouseRect(window_, &r);
}

bool WaylandSession::Warp(vcl::TPoint position) {
  if (!window_ || !SDL_GetRelativeMouseMode()) return false;
  SDL_WarpMouseInWindow(window_, position.X, position.Y);
  return true;
}

vcl::TPoint WaylandSession::PointerPosition() {
  int x = 0, y = 0;
  SDL_GetMouseState(&x, &y);
  return {x, y};
}

}  // namespace sdlbackend
