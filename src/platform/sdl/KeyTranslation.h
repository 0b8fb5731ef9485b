// Translation of SDL key events into what a Windows program sees: the virtual-key code of
// WM_KEYDOWN/WM_KEYUP and the character of the WM_CHAR that follows.
#pragma once

#include <SDL_keyboard.h>

#include <cstdint>
#include <optional>
#include <string>

#include "vcl/Types.h"

namespace sdlbackend {

// Reported for keys Windows has no code for.
constexpr vcl::Word kVkUnassigned = 0xFF;

struct KeyDownTranslation {
  vcl::Word Key = kVkUnassigned;
  // The character Windows sends at once for this key (the control characters, which SDL never
  // reports as text), or nothing.
  std::optional<std::uint8_t> Char;
  // Whether SDL text input that follows this key-down is the key's character. False while Ctrl or
  // Alt alone is held: Windows sends no WM_CHAR for Ctrl+1, and Alt+letter gives WM_SYSCHAR.
  bool AcceptsText = true;
};

// `keypadTypes`: whether the key typed a character, which for the keypad's digit keys says that
// Num Lock was on for this press. SDL's own Num Lock flag only toggles with each Num Lock key-down
// it sees, and drifts from the X server's lock (xdotool, for one, leaves them apart).
vcl::Word VirtualKeyFor(const SDL_Keysym& key, bool keypadTypes);
KeyDownTranslation TranslateKeyDown(const SDL_Keysym& key, bool keypadTypes);
// The keypad keys whose code depends on Num Lock.
bool IsKeypadDigit(SDL_Scancode scancode);
vcl::TShiftState ShiftStateFor(std::uint16_t sdlModifiers);
// The characters of an SDL text-input string that fit in Latin-1, in order.
std::string Latin1Characters(const char* utf8);

}  // namespace sdlbackend
