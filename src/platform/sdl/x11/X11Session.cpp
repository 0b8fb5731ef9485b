#include "platform/sdl/x11/X11Session.h"

#include <SDL.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "platform/sdl/SdlReason.h"
#include "platform/sdl/x11/SdlX11.h"
#include "platform/sdl/x11/XServerPaint.h"

namespace sdlbackend {

X11Session::X11Session() {
  if (const std::optional<XMonitor> primary = PrimaryMonitorOfDisplay()) {
    monitor_ = *primary;
  } else {
    SDL_Rect r{};
    if (SDL_GetDisplayBounds(0, &r) == 0) monitor_.Bounds = {0, 0, r.w, r.h};
  }
}

X11Session::~X11Session() {
  if (filtering_) {
    SDL_SetEventFilter(nullptr, nullptr);
    SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
  }
  focus_.reset();
  grab_.reset();
}

bool X11Session::ClaimSingleInstance() {
  instance_ = SingleInstance::Claim();
  return instance_ != nullptr;
}

std::unique_ptr<FramePainter> X11Session::Attach(SDL_Window* window, bool fullScreen) {
  const std::optional<XWindowRef> x = XWindowOf(window);
  if (!x) {
    throw std::runtime_error("cannot reach the window on the X server: " +
                             SdlReason("SDL tells no X window for it"));
  }
  // The painter first: a screen nothing can be drawn on ends the program before the pointer is
  // held.
  std::unique_ptr<FramePainter> painter = XServerPaint::ForWindow(window, x->Display, x->Window);
  window_ = window;
  grab_ = std::make_unique<PointerConfinement>(x->Display);
  devices_ = std::make_unique<PointerDevices>(x->Display);
  fullScreen_ = std::make_unique<XFullScreen>(x->Display, x->Window, monitor_.Index);
  wantsFullScreen_ = fullScreen;
  if (hasConfinement_) HoldPointer();
  focus_ = std::make_unique<KeyboardFocus>(x->Display, x->Window);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  SDL_SetEventFilter(&X11Session::Filter, this);
  filtering_ = true;
  if (instance_) instance_->Publish(x->Window);
  return painter;
}

int X11Session::Filter(void* self, SDL_Event* event) {
  if (event->type != SDL_SYSWMEVENT) return 1;
  const XEvent* x = XEventOf(*event);
  if (!x) return 0;
  auto* session = static_cast<X11Session*>(self);
  session->focus_->See(*x);
  if (session->devices_->See(*x) && session->hasConfinement_) session->grab_->TakeAgain();
  // The report of a released grab is queued, where it wakes the event loop; the other X events
  // stay out of the queue.
  return PointerConfinement::ReportsRelease(*x) ? 1 : 0;
}

void X11Session::PlaceWindow(const vcl::TRect& bounds, bool fullScreen) {
  if (!window_) return;
  // A window manager holds a full-screen window where it is: leave the state before moving.
  if (visible_ && !fullScreen && wantsFullScreen_) fullScreen_->Request(false);
  SDL_SetWindowPosition(window_, bounds.Left, bounds.Top);
  SDL_SetWindowSize(window_, bounds.Width(), bounds.Height());
  fullScreen_->LeaveSizeFree();  // SDL pins the size again at every resize
  if (visible_ && fullScreen && !wantsFullScreen_) fullScreen_->Request(true);
  wantsFullScreen_ = fullScreen;
}

void X11Session::ShowWindow(bool visible) {
  if (!window_) return;
  if (visible) {
    fullScreen_->BeforeMap(wantsFullScreen_);
    SDL_ShowWindow(window_);
    // SDL returns once the window is mapped, by then in the window manager's hands.
    if (wantsFullScreen_) fullScreen_->Request(true);
  } else {
    SDL_HideWindow(window_);
  }
  visible_ = visible;
  focus_->SetShown(visible);
  if (hasConfinement_) HoldPointer();
}

bool X11Session::BeforeTranslate(SDL_Event& e) {
  // SDL releases every pointer grab when its window is mapped or gains or loses the focus (it
  // ungrabs whenever it holds no grab of its own). Take the confinement back at once: SDL has
  // queued the window event by the time it has done so, or the X server's report of the
  // release, which also comes for the releases no window event goes with.
  const XEvent* x = XEventOf(e);
  const bool released = x && PointerConfinement::ReportsRelease(*x);
  if (grab_ && hasConfinement_ &&
      (released || e.type == SDL_WINDOWEVENT || SDL_HasEvent(SDL_WINDOWEVENT)))
    HoldPointer();
  return true;
}

bool X11Session::Warp(vcl::TPoint position) {
  const bool landed = WarpSdlPointer(position);
  if (devices_) devices_->NoteWarp(position);
  return landed;
}

bool X11Session::Confine(const vcl::TRect* area) {
  hasConfinement_ = area != nullptr;
  if (area) confinement_ = *area;
  if (!grab_) return true;  // taken in Attach()
  if (!hasConfinement_) {
    grab_->Release();
    return true;
  }
  return HoldPointer();
}

bool X11Session::HoldPointer() {
  const bool held = grab_->Confine(confinement_);
  // The grab is taken again at every focus change: a refusal is said once, until one succeeds.
  if (!held && !refusalReported_) {
    std::fputs(
        "kelpo: cannot hold the pointer in the play area: another program holds the X "
        "server's pointer grab\n",
        stderr);
  }
  refusalReported_ = !held;
  return held;
}

}  // namespace sdlbackend
