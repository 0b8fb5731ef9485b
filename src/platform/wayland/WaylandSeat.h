// The seat: the keyboard through libxkbcommon (XkbKeyboard) with its repeats (KeyRepeat), and the
// pointer, hidden over the window, locked while the toy holds it, its motion then taken from the
// relative pointer into the program's own (HeldPointer). Every input becomes the framework's
// events, as the X11 road gives them: KeyDown then KeyPress with the character, KeyUp with the
// code of its press, the buttons and motion at the pointer's place in physical pixels.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "platform/shared/MouseButtons.h"
#include "platform/wayland/HeldPointer.h"
#include "platform/wayland/KeyRepeat.h"
#include "platform/wayland/SurfaceScale.h"
#include "platform/wayland/XkbKeyboard.h"
#include "vcl/Events.h"

struct wl_array;
struct wl_keyboard;
struct wl_keyboard_listener;
struct wl_pointer_listener;
struct zwp_locked_pointer_v1_listener;
struct zwp_relative_pointer_v1_listener;
struct wl_pointer;
struct wl_seat;
struct wl_surface;
struct zwp_locked_pointer_v1;
struct zwp_relative_pointer_v1;

namespace waylandbackend {

class WaylandConnection;

class WaylandSeat {
 public:
  // Events go to `events`, in order.
  WaylandSeat(WaylandConnection& connection, wl_surface* window, std::deque<vcl::Event>& events);
  ~WaylandSeat();
  WaylandSeat(const WaylandSeat&) = delete;
  WaylandSeat& operator=(const WaylandSeat&) = delete;

  // The surface's scale: motion is in its logical pixels, the framework's in physical ones.
  void SetScale(Scale scale) { scale_ = scale; }
  void SetPointerVisible(bool visible);

  // The toy's confinement, in physical pixels of the window (nothing: free).
  void Confine(std::optional<vcl::TRect> area);
  // Makes the compositor's pointer locked exactly while `hold`, for `surface` (the play window,
  // or the cover the pointer is over); `place` names where the window is (its output): a lock
  // taken elsewhere is taken again there.
  void Hold(bool hold, std::uint32_t place, wl_surface* surface);
  bool Held() const { return lock_ != nullptr; }
  // The toy's surface the compositor's pointer is over (none: not over any of them).
  wl_surface* PointerSurface() const { return pointerOn_; }
  // `surface` is gone (a cover taken away): the pointer is over none of the toy's surfaces.
  void Forget(const wl_surface* surface) {
    if (pointerOn_ == surface) pointerOn_ = nullptr;
  }
  // Whether one of the toy's surfaces has the keyboard focus.
  bool Focused() const { return focused_; }
  // Moves the program's pointer there (held inside the confinement); returns where it is now,
  // and reports the move as motion.
  vcl::TPoint Warp(vcl::TPoint position);
  vcl::TPoint PointerPosition() const { return held_.Position(); }

  // Key repeat: when the next one is due (CLOCK_MONOTONIC milliseconds), and the repeats due now.
  std::optional<std::uint64_t> NextRepeatMs() const { return repeat_.NextDueMs(); }
  void TakeRepeats(std::uint64_t nowMs);

 private:
  void Capabilities(std::uint32_t capabilities);
  void Push(vcl::EventKind kind);
  void PushMotion();
  void PushKeyDown(const KeyDown& down);
  vcl::TShiftState MouseShift() const;
  void Unlock();

  static const ::wl_pointer_listener kPointerListener;
  static const ::wl_keyboard_listener kKeyboardListener;
  static const ::zwp_relative_pointer_v1_listener kRelativeListener;
  static const ::zwp_locked_pointer_v1_listener kLockListener;

  // wl_pointer
  static void PointerEnter(void* self, wl_pointer*, std::uint32_t serial, wl_surface*,
                           std::int32_t x, std::int32_t y);
  static void PointerLeave(void* self, wl_pointer*, std::uint32_t, wl_surface* surface);
  static void PointerMotion(void* self, wl_pointer*, std::uint32_t, std::int32_t x, std::int32_t y);
  static void PointerButton(void* self, wl_pointer*, std::uint32_t, std::uint32_t time,
                            std::uint32_t button, std::uint32_t state);
  static void PointerAxis(void*, wl_pointer*, std::uint32_t, std::uint32_t, std::int32_t) {}
  static void PointerFrame(void*, wl_pointer*) {}
  static void PointerAxisSource(void*, wl_pointer*, std::uint32_t) {}
  static void PointerAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
  static void PointerAxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
  static void RelativeMotion(void* self, zwp_relative_pointer_v1*, std::uint32_t, std::uint32_t,
                             std::int32_t dx, std::int32_t dy, std::int32_t, std::int32_t);
  static void Locked(void* self, zwp_locked_pointer_v1*);
  static void Unlocked(void* self, zwp_locked_pointer_v1*);
  void Lock(std::uint32_t place, wl_surface* surface);
  // wl_keyboard
  static void KeyboardKeymap(void* self, wl_keyboard*, std::uint32_t format, std::int32_t fd,
                             std::uint32_t size);
  static void KeyboardEnter(void* self, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*);
  static void KeyboardLeave(void* self, wl_keyboard*, std::uint32_t, wl_surface*);
  static void KeyboardKey(void* self, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key,
                          std::uint32_t state);
  static void KeyboardModifiers(void* self, wl_keyboard*, std::uint32_t, std::uint32_t depressed,
                                std::uint32_t latched, std::uint32_t locked, std::uint32_t group);
  static void KeyboardRepeat(void* self, wl_keyboard*, std::int32_t rate, std::int32_t delay);

  WaylandConnection& connection_;
  wl_surface* window_;
  std::deque<vcl::Event>& events_;
  Scale scale_;
  wl_pointer* wlPointer_ = nullptr;
  wl_keyboard* wlKeyboard_ = nullptr;
  zwp_relative_pointer_v1* relative_ = nullptr;
  zwp_locked_pointer_v1* lock_ = nullptr;
  std::uint32_t lockedOn_ = 0;
  wl_surface* lockSurface_ = nullptr;
  wl_surface* pointerOn_ = nullptr;
  bool focused_ = false;
  bool lockActive_ = false;  // the compositor said locked (and not unlocked since)
  std::uint32_t enterSerial_ = 0;
  bool pointerVisible_ = true;
  HeldPointer held_;
  sharedplatform::MouseButtons buttons_;
  // Double clicks as Windows counts them: presses of one button close in time and place.
  std::uint32_t lastPressButton_ = 0;
  std::uint32_t lastPressTime_ = 0;
  vcl::TPoint lastPressAt_;
  int clicks_ = 0;
  XkbKeyboard keys_;
  KeyRepeat repeat_;
  std::optional<KeyDown> repeating_;  // what the repeating key's press gave
};

// CLOCK_MONOTONIC in milliseconds, the clock of the key repeats.
std::uint64_t NowMs();

}  // namespace waylandbackend
