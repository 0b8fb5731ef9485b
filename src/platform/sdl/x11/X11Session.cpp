#include "platform/sdl/x11/X11Session.h"

#include <SDL.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/sdl/SdlReason.h"
#include "platform/sdl/x11/SdlX11.h"
#include "platform/sdl/x11/XKeyText.h"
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
  display_ = x->Display;
  xWindow_ = x->Window;
  grab_ = std::make_unique<PointerConfinement>(x->Display);
  devices_ = std::make_unique<PointerDevices>(x->Display);
  // Under Xwayland the window names no monitor: the compositor puts a new window where the user
  // is (kwin and mutter: on the output with the pointer, which Xwayland knows nothing of until
  // the pointer is over one of its windows; sway: the focused output) and the screen follows it
  // there (FollowWindow). Named, the window went onto the primary monitor on kwin, and a pointer
  // on the other output stayed there, free, the cat never following.
  fullScreen_ = std::make_unique<XFullScreen>(
      x->Display, x->Window, IsXwayland(x->Display) ? XFullScreen::kNoMonitor : monitor_.Index);
  wantsFullScreen_ = fullScreen;
  focus_ = std::make_unique<KeyboardFocus>(x->Display, x->Window);
  screenChanges_ = std::make_unique<XScreenChanges>(x->Display);
  // No input method between the keys and the toy: the characters are taken from the keys.
  SDL_StopTextInput();
  ownsText_ = true;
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
  const bool deviceCame = session->devices_->See(*x);
  if (deviceCame) {
    session->renewGrab_ = true;
    session->hold_.Lost();
  }
  // The report of a released grab, of a pointer device added, of a changed screen and of the
  // window moved (SDL's own move events miss a window manager's frame moving) is queued, where it
  // wakes the event loop, and so are the keys; the other X events stay out of the queue.
  const bool configured = x->type == ConfigureNotify && x->xconfigure.window == session->xWindow_;
  const bool queued = deviceCame || PointerConfinement::ReportsRelease(*x) ||
                      session->screenChanges_->Reports(*x) || configured || x->type == KeyPress ||
                      x->type == KeyRelease;
  return queued ? 1 : 0;
}

void X11Session::PlaceWindow(const vcl::TRect& bounds, bool fullScreen) {
  if (!window_) return;
  // A window manager holds a full-screen window where it is, on its monitor: leave the state
  // before moving, also when the screen moved to another monitor, and take it again there.
  const bool again = screenMoved_ && fullScreen && wantsFullScreen_;
  screenMoved_ = false;
  // Only a shown window's move is waited for: where the window manager maps it is its choice.
  if (visible_ && bounds != WindowArea()) {
    placing_ = true;
    placedAt_ = bounds;
    placedTicks_ = SDL_GetTicks64();
  }
  if (visible_ && ((!fullScreen && wantsFullScreen_) || again)) fullScreen_->Request(false);
  SDL_SetWindowPosition(window_, bounds.Left, bounds.Top);
  SDL_SetWindowSize(window_, bounds.Width(), bounds.Height());
  fullScreen_->LeaveSizeFree();  // SDL pins the size again at every resize
  if (visible_ && fullScreen && (!wantsFullScreen_ || again)) fullScreen_->Request(true);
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
  hold_.SetShown(visible);
  FollowHoldRule();
}

bool X11Session::BeforeTranslate(SDL_Event& e) {
  const XEvent* x = XEventOf(e);
  // SDL reports the keys found held as its window gets the focus as pressed then, right after
  // the focus event (Alt, as Alt+Tab comes back to the toy): no key was pressed for the toy, so
  // none reacts. A real key-down comes after the X key press the session saw (or, for a dead key
  // that the input method filters, with no X event at all, but never right after the focus).
  const bool afterFocus = std::exchange(keysAtFocus_, false);
  if (e.type == SDL_KEYDOWN && !std::exchange(keyPressSeen_, false) && afterFocus) {
    keysAtFocus_ = true;
    return false;
  }
  if (e.type != SDL_KEYDOWN) keyText_.reset();
  if (x && (x->type == KeyPress || x->type == KeyRelease)) return SeeKey(e, *x);
  if (x && screenChanges_ && screenChanges_->Reports(*x)) {
    FollowMonitor();
    return false;
  }
  if (x && x->type == ConfigureNotify && x->xconfigure.window == xWindow_) {
    FollowWindow();
    return false;
  }
  if (e.type == SDL_WINDOWEVENT) {
    // A window manager that moves its frame around the window tells the window nothing (weston's
    // does not): the place is looked at again at each of the window's events too.
    FollowWindow();
    switch (e.window.event) {
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        hold_.SetFocused(true);
        keysAtFocus_ = true;
        break;
      case SDL_WINDOWEVENT_FOCUS_LOST:
        hold_.SetFocused(false);
        break;
      case SDL_WINDOWEVENT_CLOSE:
        hold_.SetEnding();
        break;
      default:
        break;
    }
  } else if (e.type == SDL_QUIT) {
    hold_.SetEnding();
  }
  // SDL releases every pointer grab when its window is mapped or gains or loses the focus (it
  // ungrabs whenever it holds no grab of its own): it has queued the window event by the time it
  // has done so, or the X server's report of the release, which also comes for the releases no
  // window event goes with. The grab is then taken again once the batch is over.
  if (e.type == SDL_WINDOWEVENT || (x && PointerConfinement::ReportsRelease(*x)) || Escaped(e))
    hold_.Lost();
  if (e.type != SDL_MOUSEMOTION) return true;
  // While another window has the focus the pointer is free, and its motion over the play window
  // is not the toy's: a picture carried by the pointer would follow it out of the corner, where
  // the held pointer can never reach it again.
  if (!hold_.Inputs().Focused) return false;
  KeepInside(e);
  return true;
}

void X11Session::KeepInside(SDL_Event& motion) const {
  // Xwayland knows of the compositor's pointer only once it has come into one of its windows (from
  // another output, or where it was when the window appeared), and reports it there before the
  // grab confines it: a picture carried there could be left where the held pointer never reaches.
  // What the toy hears is the nearest point inside, where the grab puts the pointer a moment later.
  const std::optional<vcl::TRect> area = sharedplatform::AreaToHold(hold_.Inputs());
  if (!area || area->IsEmpty() || windowAt_.IsEmpty()) return;
  const int x = motion.motion.x + windowAt_.Left;
  const int y = motion.motion.y + windowAt_.Top;
  motion.motion.x = std::clamp(x, area->Left, area->Right - 1) - windowAt_.Left;
  motion.motion.y = std::clamp(y, area->Top, area->Bottom - 1) - windowAt_.Top;
}

bool X11Session::Escaped(const SDL_Event& e) const {
  // The X server drops a grab's confinement, though not the grab, whenever another client merely
  // tries to grab the pointer (a screen locker, a window manager's menu): the pointer is then
  // found outside, and the grab is taken again, which confines it once more.
  if (e.type != SDL_MOUSEMOTION || !grab_ || !grab_->Active() || !hold_.Held()) return false;
  int wx = 0, wy = 0;
  SDL_GetWindowPosition(window_, &wx, &wy);
  return !hold_.Held()->Contains({e.motion.x + wx, e.motion.y + wy});
}

void X11Session::FollowMonitor() {
  if (followsWindow_) {
    if (const std::optional<XMonitor> still = MonitorCoveredBy(display_, monitor_.Bounds)) {
      monitor_.Index = still->Index;
      fullScreen_->SetMonitor(still->Index);
      return;
    }
    followsWindow_ = false;
  }
  const XMonitor now = PrimaryMonitor(display_);
  if (now.Bounds == monitor_.Bounds && now.Index == monitor_.Index) return;
  monitor_ = now;
  fullScreen_->SetMonitor(now.Index);
  screenMoved_ = true;
  screenChanged_ = true;
}

void X11Session::FollowWindow() {
  const vcl::TRect at = WindowArea();
  windowAt_ = at;
  if (!visible_ || !wantsFullScreen_) return;
  if (placing_) {
    // While a move of the session's own is under way, where the window manager reports the
    // window on its way (back where it was before the full-screen state, say) is no choice of a
    // monitor. A window manager that never puts it there has made its choice after a while.
    if (at != placedAt_ && SDL_GetTicks64() - placedTicks_ < 2000) return;
    placing_ = false;
  }
  const std::optional<XMonitor> covered = MonitorCoveredBy(display_, at);
  if (!covered || covered->Bounds == monitor_.Bounds) return;
  carryFrom_ = vcl::TPoint{monitor_.Bounds.Left, monitor_.Bounds.Top};
  monitor_ = *covered;
  followsWindow_ = true;
  fullScreen_->SetMonitor(covered->Index);
  screenChanged_ = true;  // the window is there already: no screenMoved_
}

vcl::TRect X11Session::WindowArea() const {
  // Asked of the server: SDL's idea of the place counts a window manager's frame in (weston's
  // around a full-screen window is 32 pixels out of sight on each side).
  XWindowAttributes attributes{};
  Window child = 0;
  int x = 0, y = 0;
  if (!XGetWindowAttributes(display_, xWindow_, &attributes) ||
      !XTranslateCoordinates(display_, xWindow_, DefaultRootWindow(display_), 0, 0, &x, &y,
                             &child)) {
    return {};
  }
  return {x, y, x + attributes.width, y + attributes.height};
}

bool X11Session::TakeScreenChange() {
  return std::exchange(screenChanged_, false);
}

bool X11Session::SeeKey(SDL_Event& e, const XEvent& x) {
  // Keycode 0 is Xlib's own input method handing over what a compose sequence made: no key.
  if (x.xkey.keycode == 0) return false;
  // SDL queues its key event, if it makes one, right after the X event's.
  SDL_Event next;
  const bool peeked = SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1;
  const std::size_t code = x.xkey.keycode & 0xFF;
  SDL_Event key{};
  key.key.windowID = SDL_GetWindowID(window_);
  key.key.keysym.scancode = SDL_SCANCODE_UNKNOWN;
  key.key.keysym.sym = SDLK_UNKNOWN;
  key.key.keysym.mod = static_cast<Uint16>(SDL_GetModState());
  if (x.type == KeyPress) {
    keyText_ = Latin1TextOf(x);
    if (peeked && next.type == SDL_KEYDOWN) {
      keyPressSeen_ = true;
      return false;
    }
    // A key SDL has no name for, which it reports nothing of: a key-down all the same.
    unnamedHeld_.set(code);
    key.type = SDL_KEYDOWN;
    key.key.state = SDL_PRESSED;
    e = key;
    return true;
  }
  if (!unnamedHeld_.test(code)) return false;
  // The X server repeats a held key as a release and a press at once: a repeat releases nothing.
  const XEvent* following = peeked ? XEventOf(next) : nullptr;
  if (following && following->type == KeyPress && following->xkey.keycode == x.xkey.keycode)
    return false;
  unnamedHeld_.reset(code);
  key.type = SDL_KEYUP;
  key.key.state = SDL_RELEASED;
  e = key;
  return true;
}

std::optional<std::string> X11Session::KeyText() {
  if (!ownsText_) return std::nullopt;
  std::string text = keyText_.value_or(std::string());
  keyText_.reset();
  return text;
}

vcl::TRect X11Session::HeldArea(const vcl::TRect& confinement) const {
  const vcl::TRect area = vcl::Intersect(confinement, monitor_.Bounds);
  return area.IsEmpty() ? confinement : area;
}

bool X11Session::Warp(vcl::TPoint position) {
  const bool landed = WarpSdlPointer(position);
  if (devices_) devices_->NoteWarp(position);
  return landed;
}

bool X11Session::Confine(const vcl::TRect* area) {
  if (area) {
    const vcl::TRect held = HeldArea(*area);
    hold_.Ask(&held);
  } else {
    hold_.Ask(nullptr);
  }
  const bool held = FollowHoldRule();
  if (const std::optional<vcl::TPoint> from = std::exchange(carryFrom_, std::nullopt);
      from && area && held) {
    // The screen has followed the window to another monitor, and the confinement with it: the
    // pointer keeps its place on the screen (the start's warp onto the cat may have gone out
    // before the window was seen there, and left the pointer at the new corner's edge).
    const vcl::TPoint p = SdlPointerPosition();
    Warp({p.X - from->X + monitor_.Bounds.Left, p.Y - from->Y + monitor_.Bounds.Top});
  }
  return held;
}

bool X11Session::FollowHoldRule() {
  if (!grab_) return true;  // before Attach(): followed from the window's showing on
  const std::optional<sharedplatform::HoldChange> change = hold_.Reconcile();
  if (!change) return true;
  if (!change->Hold) {
    const vcl::TPoint at = SdlPointerPosition();
    grab_->Release();
    hold_.Done(*change, true, at);
    return true;
  }
  const bool held = grab_->Confine(change->Area, std::exchange(renewGrab_, false));
  hold_.Done(*change, held);
  if (held) {
    refusalReported_ = false;
    if (change->Back) Warp(*change->Back);
    return true;
  }
  // Asked again after every batch of events: a refusal is said once, until a hold succeeds.
  if (!refusalReported_) {
    std::fputs(
        "kelpo: cannot hold the pointer in the play area: another program holds the X "
        "server's pointer grab\n",
        stderr);
  }
  refusalReported_ = true;
  return false;
}

}  // namespace sdlbackend
