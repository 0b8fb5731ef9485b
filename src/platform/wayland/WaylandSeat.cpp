#include "platform/wayland/WaylandSeat.h"

#include <linux/input-event-codes.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>

#include "platform/wayland/WaylandConnection.h"
#include "pointer-constraints-unstable-v1-client-protocol.h"
#include "relative-pointer-unstable-v1-client-protocol.h"

namespace waylandbackend {
namespace {

// SDL's defaults, which the X11 road counts double clicks by.
constexpr std::uint32_t kDoubleClickMs = 500;
constexpr int kDoubleClickRadius = 32;

WaylandSeat* SeatOf(void* data) {
  return static_cast<WaylandSeat*>(data);
}

}  // namespace

std::uint64_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000 +
         static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
}

const wl_pointer_listener WaylandSeat::kPointerListener = {
    &WaylandSeat::PointerEnter,        &WaylandSeat::PointerLeave,
    &WaylandSeat::PointerMotion,       &WaylandSeat::PointerButton,
    &WaylandSeat::PointerAxis,         &WaylandSeat::PointerFrame,
    &WaylandSeat::PointerAxisSource,   &WaylandSeat::PointerAxisStop,
    &WaylandSeat::PointerAxisDiscrete, nullptr};
const wl_keyboard_listener WaylandSeat::kKeyboardListener = {
    &WaylandSeat::KeyboardKeymap, &WaylandSeat::KeyboardEnter,     &WaylandSeat::KeyboardLeave,
    &WaylandSeat::KeyboardKey,    &WaylandSeat::KeyboardModifiers, &WaylandSeat::KeyboardRepeat};
const zwp_relative_pointer_v1_listener WaylandSeat::kRelativeListener = {
    &WaylandSeat::RelativeMotion};
const zwp_locked_pointer_v1_listener WaylandSeat::kLockListener = {&WaylandSeat::Locked,
                                                                   &WaylandSeat::Unlocked};

void WaylandSeat::Locked(void* data, zwp_locked_pointer_v1*) {
  SeatOf(data)->lockActive_ = true;
}

void WaylandSeat::Unlocked(void* data, zwp_locked_pointer_v1*) {
  // Persistent: the compositor takes it again when the window has the focus back.
  SeatOf(data)->lockActive_ = false;
}

WaylandSeat::WaylandSeat(WaylandConnection& connection, wl_surface* window,
                         std::deque<vcl::Event>& events)
    : connection_(connection), window_(window), events_(events) {
  connection_.OnSeatCapabilities([this](std::uint32_t c) { Capabilities(c); });
  Capabilities(connection_.SeatCapabilities());
}

WaylandSeat::~WaylandSeat() {
  connection_.OnSeatCapabilities(nullptr);
  Unlock();
  Capabilities(0);
}

void WaylandSeat::Capabilities(std::uint32_t capabilities) {
  wl_seat* seat = connection_.Seat();
  const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  if (pointer && !wlPointer_) {
    wlPointer_ = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(wlPointer_, &kPointerListener, this);
    relative_ = zwp_relative_pointer_manager_v1_get_relative_pointer(connection_.RelativePointers(),
                                                                     wlPointer_);
    zwp_relative_pointer_v1_add_listener(relative_, &kRelativeListener, this);
  } else if (!pointer && wlPointer_) {
    Unlock();
    zwp_relative_pointer_v1_destroy(relative_);
    relative_ = nullptr;
    if (wl_pointer_get_version(wlPointer_) >= WL_POINTER_RELEASE_SINCE_VERSION) {
      wl_pointer_release(wlPointer_);
    } else {
      wl_pointer_destroy(wlPointer_);
    }
    wlPointer_ = nullptr;
    pointerOn_ = nullptr;
    buttons_ = {};
  }
  if (keyboard && !wlKeyboard_) {
    wlKeyboard_ = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(wlKeyboard_, &kKeyboardListener, this);
  } else if (!keyboard && wlKeyboard_) {
    if (wl_keyboard_get_version(wlKeyboard_) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) {
      wl_keyboard_release(wlKeyboard_);
    } else {
      wl_keyboard_destroy(wlKeyboard_);
    }
    wlKeyboard_ = nullptr;
    focused_ = false;
    repeat_.Stop();
  }
}

void WaylandSeat::SetPointerVisible(bool visible) {
  pointerVisible_ = visible;
  // Hidden takes effect now where the pointer is over the window, else at its next entry. The
  // arrow comes back as the compositor draws it once the pointer leaves the window.
  if (!visible && wlPointer_ && enterSerial_)
    wl_pointer_set_cursor(wlPointer_, enterSerial_, nullptr, 0, 0);
}

void WaylandSeat::PointerEnter(void* data, wl_pointer* pointer, std::uint32_t serial,
                               wl_surface* surface, std::int32_t x, std::int32_t y) {
  auto* self = SeatOf(data);
  self->enterSerial_ = serial;
  self->pointerOn_ = surface;
  if (!self->pointerVisible_) wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
  // mutter grants a lock only to a pointer that is over the window when the lock is made: one
  // made before the pointer came is made again now that it is here.
  if (self->lock_ && !self->lockActive_ && surface == self->lockSurface_) {
    const std::uint32_t place = self->lockedOn_;
    self->Unlock();
    self->Lock(place, surface);
  }
  // A held pointer keeps the program's place: the compositor's is wherever it entered (over a
  // cover, somewhere on another output).
  if (!self->held_.Area() && surface == self->window_) {
    self->held_.MoveTo(wl_fixed_to_double(x) * self->scale_.Physical / self->scale_.Logical,
                       wl_fixed_to_double(y) * self->scale_.Physical / self->scale_.Logical);
    self->PushMotion();
  }
}

void WaylandSeat::PointerLeave(void* data, wl_pointer*, std::uint32_t, wl_surface* surface) {
  auto* self = SeatOf(data);
  if (self->pointerOn_ == surface) self->pointerOn_ = nullptr;
}

void WaylandSeat::PointerMotion(void* data, wl_pointer*, std::uint32_t, std::int32_t x,
                                std::int32_t y) {
  auto* self = SeatOf(data);
  // Held, the relative motion moves it; over a cover, the play window knows nothing of it.
  if (self->held_.Area() || self->pointerOn_ != self->window_) return;
  const vcl::TPoint before = self->held_.Position();
  self->held_.MoveTo(wl_fixed_to_double(x) * self->scale_.Physical / self->scale_.Logical,
                     wl_fixed_to_double(y) * self->scale_.Physical / self->scale_.Logical);
  if (!(self->held_.Position() == before)) self->PushMotion();
}

void WaylandSeat::RelativeMotion(void* data, zwp_relative_pointer_v1*, std::uint32_t, std::uint32_t,
                                 std::int32_t dx, std::int32_t dy, std::int32_t, std::int32_t) {
  auto* self = SeatOf(data);
  if (!self->held_.Area()) return;
  // Accelerated, as the compositor moves its own pointer.
  const vcl::TPoint before = self->held_.Position();
  self->held_.MoveBy(wl_fixed_to_double(dx), wl_fixed_to_double(dy), self->scale_);
  if (!(self->held_.Position() == before)) self->PushMotion();
}

void WaylandSeat::PointerButton(void* data, wl_pointer*, std::uint32_t, std::uint32_t time,
                                std::uint32_t button, std::uint32_t state) {
  auto* self = SeatOf(data);
  vcl::TMouseButton vclButton;
  switch (button) {
    case BTN_LEFT:
      vclButton = vcl::mbLeft;
      break;
    case BTN_RIGHT:
      vclButton = vcl::mbRight;
      break;
    case BTN_MIDDLE:
      vclButton = vcl::mbMiddle;
      break;
    default:
      return;  // the side buttons have no VCL button
  }
  const bool down = state == WL_POINTER_BUTTON_STATE_PRESSED;
  const vcl::TPoint at = self->held_.Position();
  if (down) {
    const bool near = std::abs(at.X - self->lastPressAt_.X) <= kDoubleClickRadius &&
                      std::abs(at.Y - self->lastPressAt_.Y) <= kDoubleClickRadius;
    const bool series = self->clicks_ > 0 && button == self->lastPressButton_ && near &&
                        time - self->lastPressTime_ <= kDoubleClickMs;
    self->clicks_ = series ? self->clicks_ + 1 : 1;
    self->lastPressButton_ = button;
    self->lastPressTime_ = time;
    self->lastPressAt_ = at;
  }
  self->events_.push_back(
      self->buttons_.Button(vclButton, down, self->clicks_, at, self->keys_.Shift()));
}

vcl::TShiftState WaylandSeat::MouseShift() const {
  return buttons_.Shift(keys_.Shift());
}

void WaylandSeat::PushMotion() {
  vcl::Event e;
  e.Kind = vcl::EventKind::MouseMove;
  e.Shift = MouseShift();
  const vcl::TPoint p = held_.Position();
  e.X = p.X;
  e.Y = p.Y;
  // Motion that piles up before the program reads it counts once, at its end.
  if (!events_.empty() && events_.back().Kind == vcl::EventKind::MouseMove &&
      events_.back().Shift == e.Shift) {
    events_.back() = e;
    return;
  }
  events_.push_back(e);
}

void WaylandSeat::Confine(std::optional<vcl::TRect> area) {
  held_.Confine(area);
}

void WaylandSeat::Hold(bool hold, std::uint32_t place, wl_surface* surface) {
  if (!hold || !wlPointer_) {
    Unlock();
    return;
  }
  // sway brings its pointer into a new lock by where the window stood when the lock began: taken
  // again once the window is on another output, the lock brings it in there.
  if (lock_ && lockedOn_ == place && lockSurface_ == surface) return;
  Unlock();
  Lock(place, surface);
}

void WaylandSeat::Lock(std::uint32_t place, wl_surface* surface) {
  // Persistent: the compositor takes the lock again whenever the window has the focus back.
  lock_ = zwp_pointer_constraints_v1_lock_pointer(connection_.Constraints(), surface, wlPointer_,
                                                  nullptr,
                                                  ZWP_POINTER_CONSTRAINTS_V1_LIFETIME_PERSISTENT);
  zwp_locked_pointer_v1_add_listener(lock_, &kLockListener, this);
  lockedOn_ = place;
  lockSurface_ = surface;
  lockActive_ = false;
  connection_.Flush();
}

void WaylandSeat::Unlock() {
  if (!lock_) return;
  // The compositor's pointer comes back where the program's is (on a cover it stays put).
  if (lockSurface_ == window_) {
    const vcl::TPoint p = held_.Position();
    zwp_locked_pointer_v1_set_cursor_position_hint(
        lock_, wl_fixed_from_double(static_cast<double>(p.X) * scale_.Logical / scale_.Physical),
        wl_fixed_from_double(static_cast<double>(p.Y) * scale_.Logical / scale_.Physical));
  }
  zwp_locked_pointer_v1_destroy(lock_);
  lock_ = nullptr;
  lockedOn_ = 0;
  lockSurface_ = nullptr;
  lockActive_ = false;
}

vcl::TPoint WaylandSeat::Warp(vcl::TPoint position) {
  const vcl::TPoint before = held_.Position();
  held_.MoveTo(position.X, position.Y);
  // As an X server and Windows do, a pointer that a warp moved reports the move.
  if (!(held_.Position() == before)) PushMotion();
  return held_.Position();
}

void WaylandSeat::KeyboardKeymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd,
                                 std::uint32_t size) {
  auto* self = SeatOf(data);
  if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
    const std::string failure = self->keys_.SetKeymap(fd, size);
    if (!failure.empty())
      std::fprintf(stderr, "kelpo: the compositor's keymap is not used: %s\n", failure.c_str());
    self->repeat_.Stop();
  }
  close(fd);
}

void WaylandSeat::KeyboardEnter(void* data, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {
  // Keys already down when the focus came are not pressed here: they typed elsewhere.
  SeatOf(data)->focused_ = true;
  SeatOf(data)->Push(vcl::EventKind::FocusGained);
}

void WaylandSeat::KeyboardLeave(void* data, wl_keyboard*, std::uint32_t, wl_surface*) {
  auto* self = SeatOf(data);
  self->focused_ = false;
  self->repeat_.Stop();
  self->repeating_.reset();
  self->Push(vcl::EventKind::FocusLost);
}

void WaylandSeat::Push(vcl::EventKind kind) {
  vcl::Event e;
  e.Kind = kind;
  events_.push_back(e);
}

void WaylandSeat::PushKeyDown(const KeyDown& down) {
  vcl::Event e;
  e.Kind = vcl::EventKind::KeyDown;
  e.Key = down.Key;
  e.Shift = down.Shift;
  events_.push_back(e);
  if (down.Char) {
    e.Kind = vcl::EventKind::KeyPress;
    e.Char = *down.Char;
    events_.push_back(e);
  }
}

void WaylandSeat::KeyboardKey(void* data, wl_keyboard*, std::uint32_t, std::uint32_t,
                              std::uint32_t key, std::uint32_t state) {
  auto* self = SeatOf(data);
  if (state == WL_KEYBOARD_KEY_STATE_PRESSED) {
    const KeyDown down = self->keys_.Press(key);
    self->PushKeyDown(down);
    if (self->keys_.Repeats(key)) {
      self->repeat_.Press(key, NowMs());
      self->repeating_ = down;
    }
    return;
  }
  vcl::Event e;
  e.Kind = vcl::EventKind::KeyUp;
  e.Key = self->keys_.Release(key);
  e.Shift = self->keys_.Shift();
  self->events_.push_back(e);
  self->repeat_.Release(key);
  if (self->repeat_.Key() == 0) self->repeating_.reset();
}

void WaylandSeat::KeyboardModifiers(void* data, wl_keyboard*, std::uint32_t,
                                    std::uint32_t depressed, std::uint32_t latched,
                                    std::uint32_t locked, std::uint32_t group) {
  SeatOf(data)->keys_.UpdateModifiers(depressed, latched, locked, group);
}

void WaylandSeat::KeyboardRepeat(void* data, wl_keyboard*, std::int32_t rate, std::int32_t delay) {
  SeatOf(data)->repeat_.SetInfo(rate, delay);
}

void WaylandSeat::TakeRepeats(std::uint64_t nowMs) {
  const int due = repeat_.TakeDue(nowMs);
  if (!repeating_) return;
  // A held key repeats its whole reaction, the character included, as on X11 and Windows.
  for (int i = 0; i < due; ++i) {
    KeyDown again = *repeating_;
    again.Shift = keys_.Shift();
    PushKeyDown(again);
  }
}

}  // namespace waylandbackend
