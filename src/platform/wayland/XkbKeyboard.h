// The compositor's keymap and modifier state through libxkbcommon, and each key translated to what
// a Windows program sees: the WM_KEYDOWN code and the WM_CHAR that follows it. Pure of any Wayland
// connection: the backend hands over what wl_keyboard sends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vcl/Types.h"

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace waylandbackend {

// Reported for keys Windows has no code for.
constexpr vcl::Word kVkUnassigned = 0xFF;

struct KeyDown {
  vcl::Word Key = kVkUnassigned;  // Windows virtual-key code
  // The WM_CHAR character (Latin-1), if the key types one. None for a dead key, for Alt+key (a
  // WM_SYSCHAR on Windows), for Ctrl with a key that has no control character, and for characters
  // beyond Latin-1.
  std::optional<std::uint8_t> Char;
  vcl::TShiftState Shift = 0;  // ssShift/ssCtrl/ssAlt held at the press
};

class XkbKeyboard {
 public:
  XkbKeyboard();
  ~XkbKeyboard();
  XkbKeyboard(const XkbKeyboard&) = delete;
  XkbKeyboard& operator=(const XkbKeyboard&) = delete;

  // wl_keyboard.keymap with format xkb_v1: maps `size` bytes of the fd read-only (private) and
  // compiles the text. The fd stays the caller's to close, whatever the outcome. Returns "" on
  // success, else the reason in words; the previous keymap and its state stay in use then.
  std::string SetKeymap(int fd, std::uint32_t size);
  std::string SetKeymapText(std::string_view text);
  // A keymap compiled from layout names (rules "evdev", model "pc105"), taken from the system's
  // keyboard data alone: no XKB_DEFAULT_* variable and no keymap files of the user's home apply.
  // For tests, and the fallback before the compositor sends a keymap.
  std::string SetKeymapNames(const char* layout, const char* variant = nullptr);
  bool HasKeymap() const { return keymap_ != nullptr; }

  // wl_keyboard.modifiers.
  void UpdateModifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                       std::uint32_t group);

  // wl_keyboard.key with evdev key codes. Without a keymap every key is kVkUnassigned.
  KeyDown Press(std::uint32_t evdevKey);
  vcl::Word Release(std::uint32_t evdevKey);
  // ssShift/ssCtrl/ssAlt as the modifiers stand now (for pointer events too).
  vcl::TShiftState Shift() const;
  // Whether the keymap lets the key repeat (the modifiers and locks do not).
  bool Repeats(std::uint32_t evdevKey) const;

 private:
  std::string Adopt(xkb_keymap* keymap, std::string_view failure);
  vcl::Word VirtualKey(std::uint32_t evdevKey) const;

  xkb_context* context_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* state_ = nullptr;
  // What libxkbcommon logged while compiling, for the reason of a refused keymap.
  std::string log_;
};

}  // namespace waylandbackend
