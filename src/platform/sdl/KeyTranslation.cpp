#include "platform/sdl/KeyTranslation.h"

#include "vcl/Keys.h"

namespace sdlbackend {
namespace {

using namespace vcl;

// The code of a key that types this ASCII character unshifted on the US layout; 0 if none. Letter
// and punctuation codes follow the layout on Windows, so the character the layout puts on the key
// decides, as SDL's keycode reports it.
Word VirtualKeyForCharacter(SDL_Keycode code) {
  if (code >= 'a' && code <= 'z') return static_cast<Word>(code - 'a' + 'A');
  if (code >= '0' && code <= '9') return static_cast<Word>(code);
  switch (code) {
    case ';':
      return VK_OEM_1;
    case '=':
      return VK_OEM_PLUS;
    case ',':
      return VK_OEM_COMMA;
    case '-':
      return VK_OEM_MINUS;
    case '.':
      return VK_OEM_PERIOD;
    case '/':
      return VK_OEM_2;
    case '`':
      return VK_OEM_3;
    case '[':
      return VK_OEM_4;
    case '\\':
      return VK_OEM_5;
    case ']':
      return VK_OEM_6;
    case '\'':
      return VK_OEM_7;
    default:
      return 0;
  }
}

// Keys whose code does not depend on the layout, and the fallback for character keys whose
// layout character has no code of its own (the US key at that position).
Word VirtualKeyForScancode(SDL_Scancode sc, bool numLock) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
    return static_cast<Word>('A' + (sc - SDL_SCANCODE_A));
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
    return static_cast<Word>('1' + (sc - SDL_SCANCODE_1));
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
    return static_cast<Word>(VK_F1 + (sc - SDL_SCANCODE_F1));
  if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F24)
    return static_cast<Word>(VK_F1 + 12 + (sc - SDL_SCANCODE_F13));
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) {
    // With Num Lock off the keypad digits are the navigation keys, as printed on them.
    static constexpr Word kNavigation[9] = {VK_END,   VK_DOWN, VK_NEXT, VK_LEFT, VK_CLEAR,
                                            VK_RIGHT, VK_HOME, VK_UP,   VK_PRIOR};
    const int digit = 1 + (sc - SDL_SCANCODE_KP_1);
    return numLock ? static_cast<Word>(VK_NUMPAD0 + digit) : kNavigation[digit - 1];
  }
  switch (sc) {
    case SDL_SCANCODE_0:
      return '0';
    case SDL_SCANCODE_RETURN:
      return VK_RETURN;
    case SDL_SCANCODE_RETURN2:
      return VK_RETURN;
    case SDL_SCANCODE_ESCAPE:
      return VK_ESCAPE;
    case SDL_SCANCODE_BACKSPACE:
      return VK_BACK;
    case SDL_SCANCODE_TAB:
      return VK_TAB;
    case SDL_SCANCODE_SPACE:
      return VK_SPACE;
    case SDL_SCANCODE_MINUS:
      return VK_OEM_MINUS;
    case SDL_SCANCODE_EQUALS:
      return VK_OEM_PLUS;
    case SDL_SCANCODE_LEFTBRACKET:
      return VK_OEM_4;
    case SDL_SCANCODE_RIGHTBRACKET:
      return VK_OEM_6;
    case SDL_SCANCODE_BACKSLASH:
      return VK_OEM_5;
    case SDL_SCANCODE_NONUSHASH:
      return VK_OEM_5;
    case SDL_SCANCODE_SEMICOLON:
      return VK_OEM_1;
    case SDL_SCANCODE_APOSTROPHE:
      return VK_OEM_7;
    case SDL_SCANCODE_GRAVE:
      return VK_OEM_3;
    case SDL_SCANCODE_COMMA:
      return VK_OEM_COMMA;
    case SDL_SCANCODE_PERIOD:
      return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH:
      return VK_OEM_2;
    case SDL_SCANCODE_NONUSBACKSLASH:
      return VK_OEM_102;
    case SDL_SCANCODE_CAPSLOCK:
      return VK_CAPITAL;
    case SDL_SCANCODE_PRINTSCREEN:
      return VK_SNAPSHOT;
    case SDL_SCANCODE_SCROLLLOCK:
      return VK_SCROLL;
    case SDL_SCANCODE_PAUSE:
      return VK_PAUSE;
    case SDL_SCANCODE_INSERT:
      return VK_INSERT;
    case SDL_SCANCODE_HOME:
      return VK_HOME;
    case SDL_SCANCODE_PAGEUP:
      return VK_PRIOR;
    case SDL_SCANCODE_DELETE:
      return VK_DELETE;
    case SDL_SCANCODE_END:
      return VK_END;
    case SDL_SCANCODE_PAGEDOWN:
      return VK_NEXT;
    case SDL_SCANCODE_RIGHT:
      return VK_RIGHT;
    case SDL_SCANCODE_LEFT:
      return VK_LEFT;
    case SDL_SCANCODE_DOWN:
      return VK_DOWN;
    case SDL_SCANCODE_UP:
      return VK_UP;
    case SDL_SCANCODE_NUMLOCKCLEAR:
      return VK_NUMLOCK;
    case SDL_SCANCODE_KP_DIVIDE:
      return VK_DIVIDE;
    case SDL_SCANCODE_KP_MULTIPLY:
      return VK_MULTIPLY;
    case SDL_SCANCODE_KP_MINUS:
      return VK_SUBTRACT;
    case SDL_SCANCODE_KP_PLUS:
      return VK_ADD;
    case SDL_SCANCODE_KP_ENTER:
      return VK_RETURN;
    case SDL_SCANCODE_KP_0:
      return numLock ? VK_NUMPAD0 : VK_INSERT;
    case SDL_SCANCODE_KP_PERIOD:
      return numLock ? VK_DECIMAL : VK_DELETE;
    case SDL_SCANCODE_KP_COMMA:
      return VK_SEPARATOR;
    case SDL_SCANCODE_KP_EQUALS:
      return VK_OEM_PLUS;
    case SDL_SCANCODE_APPLICATION:
      return VK_APPS;
    case SDL_SCANCODE_MENU:
      return VK_APPS;
    case SDL_SCANCODE_HELP:
      return VK_HELP;
    case SDL_SCANCODE_SELECT:
      return VK_SELECT;
    case SDL_SCANCODE_EXECUTE:
      return VK_EXECUTE;
    case SDL_SCANCODE_CLEAR:
      return VK_CLEAR;
    case SDL_SCANCODE_CANCEL:
      return VK_CANCEL;
    case SDL_SCANCODE_MUTE:
      return VK_VOLUME_MUTE;
    case SDL_SCANCODE_AUDIOMUTE:
      return VK_VOLUME_MUTE;
    case SDL_SCANCODE_VOLUMEDOWN:
      return VK_VOLUME_DOWN;
    case SDL_SCANCODE_VOLUMEUP:
      return VK_VOLUME_UP;
    case SDL_SCANCODE_AUDIONEXT:
      return VK_MEDIA_NEXT_TRACK;
    case SDL_SCANCODE_AUDIOPREV:
      return VK_MEDIA_PREV_TRACK;
    case SDL_SCANCODE_AUDIOSTOP:
      return VK_MEDIA_STOP;
    case SDL_SCANCODE_AUDIOPLAY:
      return VK_MEDIA_PLAY_PAUSE;
    case SDL_SCANCODE_SLEEP:
      return VK_SLEEP;
    // WM_KEYDOWN carries the generic modifier codes; only GetKeyState tells left from right.
    case SDL_SCANCODE_LSHIFT:
      return VK_SHIFT;
    case SDL_SCANCODE_RSHIFT:
      return VK_SHIFT;
    case SDL_SCANCODE_LCTRL:
      return VK_CONTROL;
    case SDL_SCANCODE_RCTRL:
      return VK_CONTROL;
    case SDL_SCANCODE_LALT:
      return VK_MENU;
    case SDL_SCANCODE_RALT:
      return VK_MENU;
    case SDL_SCANCODE_LGUI:
      return VK_LWIN;
    case SDL_SCANCODE_RGUI:
      return VK_RWIN;
    default:
      return kVkUnassigned;
  }
}

bool IsKeypad(SDL_Scancode sc) {
  return sc >= SDL_SCANCODE_KP_DIVIDE && sc <= SDL_SCANCODE_KP_PERIOD;
}

}  // namespace

bool IsKeypadDigit(SDL_Scancode sc) {
  return (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_0) || sc == SDL_SCANCODE_KP_PERIOD;
}

Word VirtualKeyFor(const SDL_Keysym& key, bool keypadTypes) {
  // The keypad is told apart by position: SDL's keycodes for it do not follow Num Lock.
  if (!IsKeypad(key.scancode)) {
    if (const Word vk = VirtualKeyForCharacter(key.sym)) return vk;
  }
  return VirtualKeyForScancode(key.scancode, keypadTypes);
}

KeyDownTranslation TranslateKeyDown(const SDL_Keysym& key, bool keypadTypes) {
  KeyDownTranslation t;
  t.Key = VirtualKeyFor(key, keypadTypes);
  const bool ctrl = (key.mod & KMOD_CTRL) != 0;
  const bool alt = (key.mod & KMOD_ALT) != 0;
  const bool shift = (key.mod & KMOD_SHIFT) != 0;
  // Ctrl together with Alt is AltGr on Windows, which types the layout's third-level characters.
  t.AcceptsText = ctrl == alt;
  if (alt && !ctrl) return t;

  switch (t.Key) {
    case VK_ESCAPE:
      t.Char = 27;
      return t;
    case VK_BACK:
      t.Char = ctrl ? 127 : 8;
      return t;
    case VK_RETURN:
      t.Char = ctrl ? 10 : 13;
      return t;
    case VK_TAB:
      if (!ctrl) t.Char = 9;
      return t;
    default:
      break;
  }
  if (!ctrl || alt) return t;
  // Ctrl with a letter or one of the US layout's control punctuation keys types the control
  // character of that key.
  if (t.Key >= 'A' && t.Key <= 'Z') {
    t.Char = static_cast<std::uint8_t>(t.Key - 'A' + 1);
  } else if (t.Key == VK_OEM_4) {
    t.Char = 0x1B;
  } else if (t.Key == VK_OEM_5) {
    t.Char = 0x1C;
  } else if (t.Key == VK_OEM_6) {
    t.Char = 0x1D;
  } else if (t.Key == '6' && shift) {
    t.Char = 0x1E;
  } else if (t.Key == VK_OEM_MINUS && shift) {
    t.Char = 0x1F;
  } else if (t.Key == '2' && shift) {
    t.Char = 0x00;
  } else if (t.Key == VK_SPACE) {
    t.Char = ' ';
  }
  return t;
}

TShiftState ShiftStateFor(std::uint16_t mod) {
  TShiftState s = 0;
  if (mod & KMOD_SHIFT) s |= ssShift;
  if (mod & KMOD_CTRL) s |= ssCtrl;
  if (mod & KMOD_ALT) s |= ssAlt;
  return s;
}

std::string Latin1Characters(const char* utf8) {
  std::string out;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8);
  while (*p) {
    std::uint32_t code = 0;
    int extra = 0;
    if (*p < 0x80) {
      code = *p;
    } else if ((*p & 0xE0) == 0xC0) {
      code = *p & 0x1F;
      extra = 1;
    } else if ((*p & 0xF0) == 0xE0) {
      code = *p & 0x0F;
      extra = 2;
    } else if ((*p & 0xF8) == 0xF0) {
      code = *p & 0x07;
      extra = 3;
    } else {
      ++p;  // a stray continuation byte: skip it
      continue;
    }
    ++p;
    bool complete = true;
    for (int i = 0; i < extra; ++i, ++p) {
      if ((*p & 0xC0) != 0x80) {
        complete = false;
        break;
      }
      code = (code << 6) | (*p & 0x3F);
    }
    if (complete && code <= 0xFF) out.push_back(static_cast<char>(code));
  }
  return out;
}

}  // namespace sdlbackend
