#include "platform/sdl/KeyTranslation.h"

#include "platform/shared/KeyCharacters.h"
#include "vcl/Keys.h"

namespace sdlbackend {
namespace {

using namespace vcl;

struct ScancodeKey {
  SDL_Scancode Scancode;
  Word Key;
};
// The keys whose code goes by their place alone, besides the runs of letters, digits, function
// keys and the keypad's digits.
constexpr ScancodeKey kFixedKeys[] = {
    {SDL_SCANCODE_0, '0'},
    {SDL_SCANCODE_RETURN, VK_RETURN},
    {SDL_SCANCODE_RETURN2, VK_RETURN},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE},
    {SDL_SCANCODE_BACKSPACE, VK_BACK},
    {SDL_SCANCODE_TAB, VK_TAB},
    {SDL_SCANCODE_SPACE, VK_SPACE},
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS},
    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS},
    {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5},
    {SDL_SCANCODE_NONUSHASH, VK_OEM_5},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7},
    {SDL_SCANCODE_GRAVE, VK_OEM_3},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD},
    {SDL_SCANCODE_SLASH, VK_OEM_2},
    {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102},
    // The key left of the right Shift on Brazilian ABNT2 keyboards (and Japanese ones).
    {SDL_SCANCODE_INTERNATIONAL1, VK_ABNT_C1},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL},
    {SDL_SCANCODE_PAUSE, VK_PAUSE},
    {SDL_SCANCODE_INSERT, VK_INSERT},
    {SDL_SCANCODE_HOME, VK_HOME},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR},
    {SDL_SCANCODE_DELETE, VK_DELETE},
    {SDL_SCANCODE_END, VK_END},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT},
    {SDL_SCANCODE_RIGHT, VK_RIGHT},
    {SDL_SCANCODE_LEFT, VK_LEFT},
    {SDL_SCANCODE_DOWN, VK_DOWN},
    {SDL_SCANCODE_UP, VK_UP},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT},
    {SDL_SCANCODE_KP_PLUS, VK_ADD},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN},
    // ABNT2's second keypad decimal key.
    {SDL_SCANCODE_KP_COMMA, VK_ABNT_C2},
    {SDL_SCANCODE_KP_EQUALS, VK_OEM_PLUS},
    {SDL_SCANCODE_APPLICATION, VK_APPS},
    {SDL_SCANCODE_MENU, VK_APPS},
    {SDL_SCANCODE_HELP, VK_HELP},
    {SDL_SCANCODE_SELECT, VK_SELECT},
    {SDL_SCANCODE_EXECUTE, VK_EXECUTE},
    {SDL_SCANCODE_CLEAR, VK_CLEAR},
    {SDL_SCANCODE_CANCEL, VK_CANCEL},
    {SDL_SCANCODE_MUTE, VK_VOLUME_MUTE},
    {SDL_SCANCODE_AUDIOMUTE, VK_VOLUME_MUTE},
    {SDL_SCANCODE_VOLUMEDOWN, VK_VOLUME_DOWN},
    {SDL_SCANCODE_VOLUMEUP, VK_VOLUME_UP},
    {SDL_SCANCODE_AUDIONEXT, VK_MEDIA_NEXT_TRACK},
    {SDL_SCANCODE_AUDIOPREV, VK_MEDIA_PREV_TRACK},
    {SDL_SCANCODE_AUDIOSTOP, VK_MEDIA_STOP},
    {SDL_SCANCODE_AUDIOPLAY, VK_MEDIA_PLAY_PAUSE},
    {SDL_SCANCODE_SLEEP, VK_SLEEP},
    // WM_KEYDOWN carries the generic modifier codes; only GetKeyState tells left from right.
    {SDL_SCANCODE_LSHIFT, VK_SHIFT},
    {SDL_SCANCODE_RSHIFT, VK_SHIFT},
    {SDL_SCANCODE_LCTRL, VK_CONTROL},
    {SDL_SCANCODE_RCTRL, VK_CONTROL},
    {SDL_SCANCODE_LALT, VK_MENU},
    {SDL_SCANCODE_RALT, VK_MENU},
    {SDL_SCANCODE_LGUI, VK_LWIN},
    {SDL_SCANCODE_RGUI, VK_RWIN},
};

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
  if (sc == SDL_SCANCODE_KP_0) return numLock ? VK_NUMPAD0 : VK_INSERT;
  if (sc == SDL_SCANCODE_KP_PERIOD) return numLock ? VK_DECIMAL : VK_DELETE;
  for (const ScancodeKey& k : kFixedKeys)
    if (k.Scancode == sc) return k.Key;
  return kVkUnassigned;
}

}  // namespace

bool IsKeypadDigit(SDL_Scancode sc) {
  return (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_0) || sc == SDL_SCANCODE_KP_PERIOD;
}

Word VirtualKeyFor(const SDL_Keysym& key, bool keypadTypes) {
  const SDL_Scancode sc = key.scancode;
  // All but the character keys go by place, the keypad too: SDL's keycodes for it do not follow
  // Num Lock.
  const Word place = VirtualKeyForScancode(sc, keypadTypes);
  const bool letterPlace = sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z;
  const bool digitPlace = sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0;
  const bool punctuationPlace = (sc >= SDL_SCANCODE_MINUS && sc <= SDL_SCANCODE_SLASH) ||
                                sc == SDL_SCANCODE_NONUSBACKSLASH ||
                                sc == SDL_SCANCODE_INTERNATIONAL1;
  if (!letterPlace && !digitPlace && !punctuationPlace) return place;
  // Letter codes follow the layout, as on Windows: the character the layout puts on the key
  // decides (AZERTY's A where US has Q), as SDL's keycode reports it.
  if (key.sym >= 'a' && key.sym <= 'z') return static_cast<Word>(key.sym - 'a' + 'A');
  // The punctuation keys go by place, as on Windows' US and Brazilian ABNT2 layouts, whatever they
  // type: ABNT2's key right of L types a c cedilla and is VK_OEM_1, its key right of the period
  // key types ';' and is VK_OEM_2.
  if (letterPlace) {
    if (const Word punctuation =
            sharedplatform::PunctuationKeyOf(static_cast<std::uint32_t>(key.sym)))
      return punctuation;
  }
  return place;
}

KeyDownTranslation TranslateKeyDown(const SDL_Keysym& key, bool keypadTypes) {
  KeyDownTranslation t;
  t.Key = VirtualKeyFor(key, keypadTypes);
  const bool ctrl = (key.mod & KMOD_CTRL) != 0;
  const bool alt = (key.mod & KMOD_ALT) != 0;
  const bool shift = (key.mod & KMOD_SHIFT) != 0;
  // Ctrl together with Alt is AltGr on Windows, which types the layout's third-level characters.
  t.AcceptsText = ctrl == alt;
  // What the layout types comes from SDL's text input, or the session, after the key-down.
  t.Char = sharedplatform::KeyCharacterOf(t.Key, shift, ctrl, alt).Char;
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
