// SDL key events as a Windows program sees them: the codes are Windows' own numbers, written out.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/sdl/KeyTranslation.h"

namespace {

using sdlbackend::TranslateKeyDown;
using sdlbackend::VirtualKeyFor;

SDL_Keysym Key(SDL_Scancode scancode, SDL_Keycode sym, std::uint16_t mod = KMOD_NONE) {
  SDL_Keysym k{};
  k.scancode = scancode;
  k.sym = sym;
  k.mod = mod;
  return k;
}

// One row of a keyboard: its keys by place, the characters a layout puts on them, and the codes
// Windows reports for them with that layout.
struct Row {
  const char* Name;
  std::vector<SDL_Scancode> Places;
  std::vector<SDL_Keycode> Characters;
  std::vector<vcl::Word> Codes;
};

std::vector<SDL_Keycode> Chars(const std::string& s) {
  return {s.begin(), s.end()};
}

template <typename T>
std::vector<T> operator+(std::vector<T> a, const std::vector<T>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(KeyTranslation, EveryCharacterRowOfTheUsAndThreeOtherLayouts) {
  using S = SDL_Scancode;
  const std::vector<S> numberRow = {
      SDL_SCANCODE_GRAVE, SDL_SCANCODE_1,     SDL_SCANCODE_2,     SDL_SCANCODE_3, SDL_SCANCODE_4,
      SDL_SCANCODE_5,     SDL_SCANCODE_6,     SDL_SCANCODE_7,     SDL_SCANCODE_8, SDL_SCANCODE_9,
      SDL_SCANCODE_0,     SDL_SCANCODE_MINUS, SDL_SCANCODE_EQUALS};
  const std::vector<S> topRow = {
      SDL_SCANCODE_Q,        SDL_SCANCODE_W, SDL_SCANCODE_E,           SDL_SCANCODE_R,
      SDL_SCANCODE_T,        SDL_SCANCODE_Y, SDL_SCANCODE_U,           SDL_SCANCODE_I,
      SDL_SCANCODE_O,        SDL_SCANCODE_P, SDL_SCANCODE_LEFTBRACKET, SDL_SCANCODE_RIGHTBRACKET,
      SDL_SCANCODE_BACKSLASH};
  const std::vector<S> homeRow = {SDL_SCANCODE_A,         SDL_SCANCODE_S,         SDL_SCANCODE_D,
                                  SDL_SCANCODE_F,         SDL_SCANCODE_G,         SDL_SCANCODE_H,
                                  SDL_SCANCODE_J,         SDL_SCANCODE_K,         SDL_SCANCODE_L,
                                  SDL_SCANCODE_SEMICOLON, SDL_SCANCODE_APOSTROPHE};
  const std::vector<S> bottomRow = {SDL_SCANCODE_NONUSBACKSLASH,
                                    SDL_SCANCODE_Z,
                                    SDL_SCANCODE_X,
                                    SDL_SCANCODE_C,
                                    SDL_SCANCODE_V,
                                    SDL_SCANCODE_B,
                                    SDL_SCANCODE_N,
                                    SDL_SCANCODE_M,
                                    SDL_SCANCODE_COMMA,
                                    SDL_SCANCODE_PERIOD,
                                    SDL_SCANCODE_SLASH};
  const Row rows[] = {
      {"US numbers",
       numberRow,
       Chars("`1234567890-="),
       {0xC0, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x30, 0xBD, 0xBB}},
      {"US top",
       topRow,
       Chars("qwertyuiop[]\\"),
       {0x51, 0x57, 0x45, 0x52, 0x54, 0x59, 0x55, 0x49, 0x4F, 0x50, 0xDB, 0xDD, 0xDC}},
      {"US home",
       homeRow,
       Chars("asdfghjkl;'"),
       {0x41, 0x53, 0x44, 0x46, 0x47, 0x48, 0x4A, 0x4B, 0x4C, 0xBA, 0xDE}},
      // The ISO key left of Z types '<' on most layouts and '\' on the UK one: its own code.
      {"US bottom",
       bottomRow,
       {'<', 'z', 'x', 'c', 'v', 'b', 'n', 'm', ',', '.', '/'},
       {0xE2, 0x5A, 0x58, 0x43, 0x56, 0x42, 0x4E, 0x4D, 0xBC, 0xBE, 0xBF}},
      // German: Y and Z change places. A character the US layout lacks (the umlauts, sharp s,
      // '+' and '#' unshifted) leaves its key the code of the US key in that place.
      {"German top",
       topRow,
       {'q', 'w', 'e', 'r', 't', 'z', 'u', 'i', 'o', 'p', 0xFC, '+', '#'},
       {0x51, 0x57, 0x45, 0x52, 0x54, 0x5A, 0x55, 0x49, 0x4F, 0x50, 0xDB, 0xDD, 0xDC}},
      {"German numbers",
       numberRow,
       {'^', '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', 0xDF, 0xB4},
       {0xC0, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x30, 0xBD, 0xBB}},
      // French: the letters go where the layout puts them (A on the US Q, M on the US ';'), a US
      // punctuation character on a letter's place takes its US code (the comma on the US M), and
      // the punctuation keys keep the code of their place.
      {"French home",
       homeRow,
       Chars("qsdfghjklm") + std::vector<SDL_Keycode>{0xF9},
       {0x51, 0x53, 0x44, 0x46, 0x47, 0x48, 0x4A, 0x4B, 0x4C, 0x4D, 0xDE}},
      {"French bottom",
       std::vector<S>(bottomRow.begin(), bottomRow.begin() + 9),
       {'<', 'w', 'x', 'c', 'v', 'b', 'n', ',', ';'},
       {0xE2, 0x57, 0x58, 0x43, 0x56, 0x42, 0x4E, 0xBC, 0xBC}},
      // Brazilian ABNT2, as Windows codes it: the punctuation keys by place, whatever they type
      // (c cedilla VK_OEM_1, ';' VK_OEM_2), and the extra key left of the right Shift its own.
      {"Brazilian top",
       topRow,
       Chars("qwertyuiop") + std::vector<SDL_Keycode>{0xB4, '[', ']'},
       {0x51, 0x57, 0x45, 0x52, 0x54, 0x59, 0x55, 0x49, 0x4F, 0x50, 0xDB, 0xDD, 0xDC}},
      {"Brazilian home",
       homeRow,
       Chars("asdfghjkl") + std::vector<SDL_Keycode>{0xE7, '~'},
       {0x41, 0x53, 0x44, 0x46, 0x47, 0x48, 0x4A, 0x4B, 0x4C, 0xBA, 0xDE}},
      {"Brazilian bottom",
       std::vector<S>(bottomRow) + std::vector<S>{SDL_SCANCODE_INTERNATIONAL1},
       Chars("\\zxcvbnm,.;/"),
       {0xE2, 0x5A, 0x58, 0x43, 0x56, 0x42, 0x4E, 0x4D, 0xBC, 0xBE, 0xBF, 0xC1}},
      {"Brazilian numbers",
       numberRow,
       Chars("'1234567890-="),
       {0xC0, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x30, 0xBD, 0xBB}},
  };
  for (const Row& row : rows) {
    ASSERT_EQ(row.Places.size(), row.Characters.size()) << row.Name;
    ASSERT_EQ(row.Places.size(), row.Codes.size()) << row.Name;
    for (std::size_t i = 0; i < row.Places.size(); ++i) {
      EXPECT_EQ(VirtualKeyFor(Key(row.Places[i], row.Characters[i]), false), row.Codes[i])
          << row.Name << " key " << i;
    }
  }
}

TEST(KeyTranslation, KeysThatGoByPlaceWhateverTheLayout) {
  struct Case {
    SDL_Scancode Place;
    SDL_Keycode Sym;
    vcl::Word Code;
  };
  const Case cases[] = {
      {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0x1B},
      {SDL_SCANCODE_RETURN, SDLK_RETURN, 0x0D},
      {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0x0D},
      {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0x08},
      {SDL_SCANCODE_TAB, SDLK_TAB, 0x09},
      {SDL_SCANCODE_SPACE, SDLK_SPACE, 0x20},
      {SDL_SCANCODE_F1, SDLK_F1, 0x70},
      {SDL_SCANCODE_F12, SDLK_F12, 0x7B},
      {SDL_SCANCODE_F13, SDLK_F13, 0x7C},
      {SDL_SCANCODE_F24, SDLK_F24, 0x87},
      {SDL_SCANCODE_LEFT, SDLK_LEFT, 0x25},
      {SDL_SCANCODE_UP, SDLK_UP, 0x26},
      {SDL_SCANCODE_RIGHT, SDLK_RIGHT, 0x27},
      {SDL_SCANCODE_DOWN, SDLK_DOWN, 0x28},
      {SDL_SCANCODE_HOME, SDLK_HOME, 0x24},
      {SDL_SCANCODE_END, SDLK_END, 0x23},
      {SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, 0x21},
      {SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, 0x22},
      {SDL_SCANCODE_INSERT, SDLK_INSERT, 0x2D},
      {SDL_SCANCODE_DELETE, SDLK_DELETE, 0x2E},
      {SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, 0x14},
      {SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, 0x90},
      {SDL_SCANCODE_SCROLLLOCK, SDLK_SCROLLLOCK, 0x91},
      {SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, 0x2C},
      {SDL_SCANCODE_PAUSE, SDLK_PAUSE, 0x13},
      {SDL_SCANCODE_APPLICATION, SDLK_APPLICATION, 0x5D},
      // Windows reports the generic modifier codes with WM_KEYDOWN, left and right alike.
      {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, 0x10},
      {SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, 0x10},
      {SDL_SCANCODE_LCTRL, SDLK_LCTRL, 0x11},
      {SDL_SCANCODE_RCTRL, SDLK_RCTRL, 0x11},
      {SDL_SCANCODE_LALT, SDLK_LALT, 0x12},
      {SDL_SCANCODE_RALT, SDLK_RALT, 0x12},
      {SDL_SCANCODE_LGUI, SDLK_LGUI, 0x5B},
      {SDL_SCANCODE_RGUI, SDLK_RGUI, 0x5C},
      {SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, 0x6F},
      {SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, 0x6A},
      {SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, 0x6D},
      {SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, 0x6B},
      {SDL_SCANCODE_VOLUMEUP, SDLK_VOLUMEUP, 0xAF},
      {SDL_SCANCODE_AUDIOPLAY, SDLK_AUDIOPLAY, 0xB3},
      // ABNT2's second keypad decimal key.
      {SDL_SCANCODE_KP_COMMA, SDLK_KP_COMMA, 0xC2},
      // A key Windows has no code for.
      {SDL_SCANCODE_AC_SEARCH, SDLK_AC_SEARCH, 0xFF},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VirtualKeyFor(Key(c.Place, c.Sym), false), c.Code) << SDL_GetScancodeName(c.Place);
}

TEST(KeyTranslation, TheKeypadDigitsFollowNumLock) {
  struct Case {
    SDL_Scancode Place;
    SDL_Keycode Sym;
    vcl::Word Typing;      // Num Lock on: the digit codes
    vcl::Word Navigating;  // off: the key printed under the digit
  };
  const Case cases[] = {
      {SDL_SCANCODE_KP_1, SDLK_KP_1, 0x61, 0x23},
      {SDL_SCANCODE_KP_2, SDLK_KP_2, 0x62, 0x28},
      {SDL_SCANCODE_KP_3, SDLK_KP_3, 0x63, 0x22},
      {SDL_SCANCODE_KP_4, SDLK_KP_4, 0x64, 0x25},
      {SDL_SCANCODE_KP_5, SDLK_KP_5, 0x65, 0x0C},
      {SDL_SCANCODE_KP_6, SDLK_KP_6, 0x66, 0x27},
      {SDL_SCANCODE_KP_7, SDLK_KP_7, 0x67, 0x24},
      {SDL_SCANCODE_KP_8, SDLK_KP_8, 0x68, 0x26},
      {SDL_SCANCODE_KP_9, SDLK_KP_9, 0x69, 0x21},
      {SDL_SCANCODE_KP_0, SDLK_KP_0, 0x60, 0x2D},
      {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, 0x6E, 0x2E},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(sdlbackend::IsKeypadDigit(c.Place)) << SDL_GetScancodeName(c.Place);
    EXPECT_EQ(VirtualKeyFor(Key(c.Place, c.Sym), true), c.Typing) << SDL_GetScancodeName(c.Place);
    EXPECT_EQ(VirtualKeyFor(Key(c.Place, c.Sym), false), c.Navigating)
        << SDL_GetScancodeName(c.Place);
  }
  EXPECT_FALSE(sdlbackend::IsKeypadDigit(SDL_SCANCODE_KP_ENTER));
  EXPECT_FALSE(sdlbackend::IsKeypadDigit(SDL_SCANCODE_1));
}

TEST(KeyTranslation, TheCharactersWindowsSendsWithTheKeyDown) {
  struct Case {
    const char* Name;
    SDL_Scancode Place;
    SDL_Keycode Sym;
    std::uint16_t Mod;
    std::optional<std::uint8_t> Char;  // sent at once, as SDL gives no text for it
    bool AcceptsText;                  // whether SDL's text input after it is its character
  };
  const Case cases[] = {
      {"a", SDL_SCANCODE_A, 'a', KMOD_NONE, std::nullopt, true},
      {"Shift+a", SDL_SCANCODE_A, 'a', KMOD_LSHIFT, std::nullopt, true},
      {"Escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, 27, true},
      {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_NONE, 8, true},
      {"Ctrl+Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_LCTRL, 127, false},
      {"Return", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, 13, true},
      {"Ctrl+Return", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_RCTRL, 10, false},
      {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NONE, 13, true},
      {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_NONE, 9, true},
      {"Shift+Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT, 9, true},
      {"Ctrl+Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LCTRL, std::nullopt, false},
      {"Ctrl+a", SDL_SCANCODE_A, 'a', KMOD_LCTRL, 0x01, false},
      {"Ctrl+z", SDL_SCANCODE_Z, 'z', KMOD_RCTRL, 0x1A, false},
      {"Ctrl+[", SDL_SCANCODE_LEFTBRACKET, '[', KMOD_LCTRL, 0x1B, false},
      {"Ctrl+\\", SDL_SCANCODE_BACKSLASH, '\\', KMOD_LCTRL, 0x1C, false},
      {"Ctrl+]", SDL_SCANCODE_RIGHTBRACKET, ']', KMOD_LCTRL, 0x1D, false},
      {"Ctrl+Shift+6", SDL_SCANCODE_6, '6', KMOD_LCTRL | KMOD_LSHIFT, 0x1E, false},
      {"Ctrl+Shift+-", SDL_SCANCODE_MINUS, '-', KMOD_LCTRL | KMOD_LSHIFT, 0x1F, false},
      {"Ctrl+Shift+2", SDL_SCANCODE_2, '2', KMOD_LCTRL | KMOD_LSHIFT, 0x00, false},
      {"Ctrl+Space", SDL_SCANCODE_SPACE, ' ', KMOD_LCTRL, ' ', false},
      {"Ctrl+6", SDL_SCANCODE_6, '6', KMOD_LCTRL, std::nullopt, false},
      {"Ctrl+1", SDL_SCANCODE_1, '1', KMOD_LCTRL, std::nullopt, false},
      // Alt+key sends WM_SYSCHAR, which the program does not see as a character.
      {"Alt+a", SDL_SCANCODE_A, 'a', KMOD_LALT, std::nullopt, false},
      {"Alt+Escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_LALT, std::nullopt, false},
      // Ctrl with Alt is AltGr: the layout's third-level character comes as text.
      {"AltGr+q", SDL_SCANCODE_Q, 'q', KMOD_LCTRL | KMOD_RALT, std::nullopt, true},
  };
  for (const Case& c : cases) {
    const sdlbackend::KeyDownTranslation t = TranslateKeyDown(Key(c.Place, c.Sym, c.Mod), false);
    EXPECT_EQ(t.Char, c.Char) << c.Name;
    EXPECT_EQ(t.AcceptsText, c.AcceptsText) << c.Name;
    EXPECT_EQ(t.Key, VirtualKeyFor(Key(c.Place, c.Sym, c.Mod), false)) << c.Name;
  }
}

TEST(KeyTranslation, ModifiersLeftAndRightAlike) {
  struct Case {
    std::uint16_t Mod;
    vcl::TShiftState Shift;
  };
  const Case cases[] = {
      {KMOD_NONE, 0},
      {KMOD_LSHIFT, vcl::ssShift},
      {KMOD_RSHIFT, vcl::ssShift},
      {KMOD_LCTRL, vcl::ssCtrl},
      {KMOD_RCTRL, vcl::ssCtrl},
      {KMOD_LALT, vcl::ssAlt},
      {KMOD_RALT, vcl::ssAlt},
      {KMOD_LSHIFT | KMOD_RCTRL | KMOD_LALT, vcl::ssShift | vcl::ssCtrl | vcl::ssAlt},
      // The lock keys and the Windows keys are no shift state.
      {KMOD_NUM | KMOD_CAPS | KMOD_LGUI, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(sdlbackend::ShiftStateFor(c.Mod), c.Shift) << c.Mod;
}

TEST(KeyTranslation, TextInputKeepsTheLatin1Characters) {
  struct Case {
    const char* Utf8;
    std::string Latin1;
  };
  const Case cases[] = {
      {"a", "a"},
      {"A~ ", "A~ "},
      {"\xC3\xA9", "\xE9"},      // e acute, two bytes
      {"\xC2\xA0", "\xA0"},      // the first two-byte character: no-break space
      {"\xC3\xBF", "\xFF"},      // y diaeresis, the last of Latin-1
      {"\xC4\x80", ""},          // A macron, the first past it
      {"\xE2\x82\xAC", ""},      // the euro sign, three bytes
      {"\xF0\x9F\x90\xB1", ""},  // a cat face, four bytes
      {"x\xE2\x82\xAC"
       "y\xC3\xA7",
       "xy\xE7"},      // kept in order around a dropped one
      {"\x80z", "z"},  // a stray continuation byte
      {"\xC3z", "z"},  // a sequence cut short: dropped, the next kept
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(sdlbackend::Latin1Characters(c.Utf8), c.Latin1) << c.Utf8;
}

}  // namespace
