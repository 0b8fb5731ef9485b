// The compositor's keys as a Windows program sees them: virtual-key codes and WM_CHAR characters
// are Windows' own numbers, written out, for keymaps compiled from layout names and from text.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/wayland/XkbKeyboard.h"
#include "vcl/Keys.h"

namespace {

using namespace vcl;
using waylandbackend::KeyDown;
using waylandbackend::XkbKeyboard;

// The real modifiers' bits, the first eight of every keymap, as wl_keyboard.modifiers sends them.
constexpr std::uint32_t kShift = 1 << 0, kCaps = 1 << 1, kCtrl = 1 << 2, kAlt = 1 << 3,
                        kNumLock = 1 << 4, kAltGr = 1 << 7;
// Sentinel for Case::Char meaning Press must give no character; as an int it cannot collide with
// any byte 0 to 255 that a real character compares as.
constexpr int kNone = -1;

// One key press to check: the evdev key, the modifier state set just before it, and the
// virtual-key code and WM_CHAR byte expected; Name labels any failure through SCOPED_TRACE.
struct Case {
  const char* Name;
  std::uint32_t Key;        // evdev code
  std::uint32_t Depressed;  // modifiers held
  std::uint32_t Locked;     // Num Lock, Caps Lock
  // Expected from both Press and Release of the same key.
  Word Code;
  int Char;  // kNone: no WM_CHAR
};

// Runs each case as set modifiers, press, compare, release, so every case sees only its own
// modifiers and never those of the case before.
void Check(XkbKeyboard& keyboard, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Arguments follow wl_keyboard.modifiers order, ending with the layout group; the second and
    // the group stay 0 here, so every case reads the first layout.
    keyboard.UpdateModifiers(c.Depressed, 0, c.Locked, 0);
    const KeyDown down = keyboard.Press(c.Key);
    EXPECT_EQ(down.Key, c.Code);
    // A character is compared as an optional byte, so a case writing 0xE7 expects exactly that
    // byte and not a sign-extended char.
    if (c.Char == kNone)
      EXPECT_EQ(down.Char, std::nullopt);
    else
      EXPECT_EQ(down.Char, std::optional<std::uint8_t>(c.Char));
    // The key-up must name the same virtual key as the key-down under the same modifiers.
    EXPECT_EQ(keyboard.Release(c.Key), c.Code);
  }
  // Leaves the keyboard with no modifiers, so a later Press or Shift() in the same test starts
  // clear.
  keyboard.UpdateModifiers(0, 0, 0, 0);
}

// Settings of the host's keyboard that must not reach a keymap compiled by name.
class HostSettings : public ::testing::Test {
 protected:
  // Every value differs from what the tests name, so a keymap that picked any of them up would
  // fail: with layout de, KEY_Z would give 'Y' instead of the 'Z' the US cases expect. The last
  // argument 1 overwrites any value already set.
  void SetUp() override {
    setenv("XKB_DEFAULT_RULES", "base", 1);
    setenv("XKB_DEFAULT_MODEL", "pc104", 1);
    setenv("XKB_DEFAULT_LAYOUT", "de", 1);
    setenv("XKB_DEFAULT_VARIANT", "dvorak", 1);
    setenv("XKB_DEFAULT_OPTIONS", "kpdl:comma,ctrl:swapcaps", 1);
  }
  // Removes the variables rather than restoring earlier values, so tests outside this fixture run
  // with none of them set.
  void TearDown() override {
    for (const char* name : {"XKB_DEFAULT_RULES", "XKB_DEFAULT_MODEL", "XKB_DEFAULT_LAYOUT",
                             "XKB_DEFAULT_VARIANT", "XKB_DEFAULT_OPTIONS"})
      unsetenv(name);
  }
};

using UsLayout = HostSettings;

TEST_F(UsLayout, LettersDigitsControlCharactersAndTheEditingKeys) {
  XkbKeyboard keyboard;
  // An empty string means the names compiled; otherwise the string is the reason, as the refusal
  // test shows.
  ASSERT_EQ(keyboard.SetKeymapNames("us"), "");
  // Ctrl with a letter or an @ to _ character gives its code minus 0x40: 'A' 0x41 gives 0x01,
  // Shift+2 '@' 0x40 gives 0x00, Shift+6 '^' 0x5E gives 0x1E, '[' 0x5B gives 0x1B. Ctrl with a
  // digit or Tab gives none, while Alt gives no WM_CHAR at all.
  Check(keyboard, {
                      {"a", KEY_A, 0, 0, 'A', 'a'},
                      {"Shift+a", KEY_A, kShift, 0, 'A', 'A'},
                      {"Caps Lock, a", KEY_A, 0, kCaps, 'A', 'A'},
                      {"Caps Lock, Shift+a", KEY_A, kShift, kCaps, 'A', 'a'},
                      {"Ctrl+a", KEY_A, kCtrl, 0, 'A', 0x01},
                      {"Ctrl+Shift+z", KEY_Z, kCtrl | kShift, 0, 'Z', 0x1A},
                      {"Alt+a: WM_SYSCHAR, not WM_CHAR", KEY_A, kAlt, 0, 'A', kNone},
                      {"Ctrl+Alt+a", KEY_A, kCtrl | kAlt, 0, 'A', kNone},
                      {"1", KEY_1, 0, 0, '1', '1'},
                      {"Shift+1", KEY_1, kShift, 0, '1', '!'},
                      {"0", KEY_0, 0, 0, '0', '0'},
                      {"Ctrl+1", KEY_1, kCtrl, 0, '1', kNone},
                      {"Ctrl+Shift+2", KEY_2, kCtrl | kShift, 0, '2', 0x00},
                      {"Ctrl+Shift+6", KEY_6, kCtrl | kShift, 0, '6', 0x1E},
                      {"Ctrl+[", KEY_LEFTBRACE, kCtrl, 0, VK_OEM_4, 0x1B},
                      {"Ctrl+\\", KEY_BACKSLASH, kCtrl, 0, VK_OEM_5, 0x1C},
                      {"Ctrl+Space", KEY_SPACE, kCtrl, 0, VK_SPACE, ' '},
                      {"Space", KEY_SPACE, 0, 0, VK_SPACE, ' '},
                      {"Escape", KEY_ESC, 0, 0, VK_ESCAPE, 0x1B},
                      {"Shift+Escape", KEY_ESC, kShift, 0, VK_ESCAPE, 0x1B},
                      {"Ctrl+Escape", KEY_ESC, kCtrl, 0, VK_ESCAPE, 0x1B},
                      {"Enter", KEY_ENTER, 0, 0, VK_RETURN, 0x0D},
                      {"Ctrl+Enter", KEY_ENTER, kCtrl, 0, VK_RETURN, 0x0A},
                      {"keypad Enter", KEY_KPENTER, 0, 0, VK_RETURN, 0x0D},
                      {"Tab", KEY_TAB, 0, 0, VK_TAB, 0x09},
                      {"Shift+Tab", KEY_TAB, kShift, 0, VK_TAB, 0x09},
                      {"Ctrl+Tab", KEY_TAB, kCtrl, 0, VK_TAB, kNone},
                      {"Backspace", KEY_BACKSPACE, 0, 0, VK_BACK, 0x08},
                      {"Ctrl+Backspace", KEY_BACKSPACE, kCtrl, 0, VK_BACK, 0x7F},
                      {"Delete", KEY_DELETE, 0, 0, VK_DELETE, kNone},
                      {"F1", KEY_F1, 0, 0, VK_F1, kNone},
                      {"F12", KEY_F12, 0, 0, 0x7B, kNone},
                      {"Left", KEY_LEFT, 0, 0, VK_LEFT, kNone},
                      {"Down", KEY_DOWN, 0, 0, VK_DOWN, kNone},
                      {"Page Up", KEY_PAGEUP, 0, 0, VK_PRIOR, kNone},
                      {"left Shift", KEY_LEFTSHIFT, 0, 0, VK_SHIFT, kNone},
                      {"right Ctrl", KEY_RIGHTCTRL, 0, 0, VK_CONTROL, kNone},
                      {"left Alt", KEY_LEFTALT, 0, 0, VK_MENU, kNone},
                      {"right Alt", KEY_RIGHTALT, 0, 0, VK_MENU, kNone},
                      {"Super", KEY_LEFTMETA, 0, 0, VK_LWIN, kNone},
                      {"Caps Lock", KEY_CAPSLOCK, 0, 0, VK_CAPITAL, kNone},
                      {"Num Lock", KEY_NUMLOCK, 0, 0, VK_NUMLOCK, kNone},
                      {"no such key", 0x2FE, 0, 0, 0xFF, kNone},
                      {"beyond the kernel's keys", 0xFFFFFFF9u, 0, 0, 0xFF, kNone},
                  });
  // Check has just cleared the modifiers, so no shift state remains.
  EXPECT_EQ(keyboard.Shift(), 0);
  // Num Lock and Caps Lock are locked too, yet Shift() reports only Shift, Ctrl and Alt: locks
  // never show in the shift state.
  keyboard.UpdateModifiers(kShift | kCtrl | kAlt, 0, kNumLock | kCaps, 0);
  EXPECT_EQ(keyboard.Shift(), ssShift | ssCtrl | ssAlt);
  // A letter key repeats while held; a modifier key does not.
  EXPECT_TRUE(keyboard.Repeats(KEY_A));
  EXPECT_FALSE(keyboard.Repeats(KEY_LEFTSHIFT));
}

TEST_F(UsLayout, PunctuationAndKeypadByNumLock) {
  XkbKeyboard keyboard;
  ASSERT_EQ(keyboard.SetKeymapNames("us"), "");
  // Without Num Lock the keypad gives navigation keys and no character; with it, VK_NUMPAD0 plus
  // the digit and the digit itself, unless Shift is also held, which gives the navigation key
  // back. The operator keys type their character either way.
  Check(keyboard, {
                      {"`", KEY_GRAVE, 0, 0, VK_OEM_3, '`'},
                      {"-", KEY_MINUS, 0, 0, VK_OEM_MINUS, '-'},
                      {"=", KEY_EQUAL, 0, 0, VK_OEM_PLUS, '='},
                      {"[", KEY_LEFTBRACE, 0, 0, VK_OEM_4, '['},
                      {"Shift+]", KEY_RIGHTBRACE, kShift, 0, VK_OEM_6, '}'},
                      {"\\", KEY_BACKSLASH, 0, 0, VK_OEM_5, '\\'},
                      {";", KEY_SEMICOLON, 0, 0, VK_OEM_1, ';'},
                      {"'", KEY_APOSTROPHE, 0, 0, VK_OEM_7, '\''},
                      {",", KEY_COMMA, 0, 0, VK_OEM_COMMA, ','},
                      {".", KEY_DOT, 0, 0, VK_OEM_PERIOD, '.'},
                      {"Shift+/", KEY_SLASH, kShift, 0, VK_OEM_2, '?'},
                      {"the ISO key", KEY_102ND, 0, 0, VK_OEM_102, '<'},
                      {"keypad 1", KEY_KP1, 0, 0, VK_END, kNone},
                      {"keypad 5", KEY_KP5, 0, 0, VK_CLEAR, kNone},
                      {"keypad 0", KEY_KP0, 0, 0, VK_INSERT, kNone},
                      {"keypad .", KEY_KPDOT, 0, 0, VK_DELETE, kNone},
                      {"Num Lock, keypad 1", KEY_KP1, 0, kNumLock, VK_NUMPAD0 + 1, '1'},
                      {"Num Lock, keypad 9", KEY_KP9, 0, kNumLock, VK_NUMPAD0 + 9, '9'},
                      {"Num Lock, keypad 0", KEY_KP0, 0, kNumLock, VK_NUMPAD0, '0'},
                      {"Num Lock, keypad .", KEY_KPDOT, 0, kNumLock, VK_DECIMAL, '.'},
                      {"Num Lock, Shift+keypad 7", KEY_KP7, kShift, kNumLock, VK_HOME, kNone},
                      {"keypad +", KEY_KPPLUS, 0, 0, VK_ADD, '+'},
                      {"keypad *", KEY_KPASTERISK, 0, kNumLock, VK_MULTIPLY, '*'},
                      {"keypad /", KEY_KPSLASH, 0, 0, VK_DIVIDE, '/'},
                  });
}

TEST_F(HostSettings, BrazilianAbnt2) {
  XkbKeyboard keyboard;
  // The second argument names the variant of the layout.
  ASSERT_EQ(keyboard.SetKeymapNames("br", "abnt2"), "");
  // Latin-1 characters come as their own byte (ç 0xE7, ° 0xB0, ² 0xB2). A dead key types nothing,
  // and the e after it still gives a plain 'e'.
  Check(keyboard, {
                      {"a", KEY_A, 0, 0, 'A', 'a'},
                      {"c cedilla", KEY_SEMICOLON, 0, 0, VK_OEM_1, 0xE7},
                      {"Shift+c cedilla", KEY_SEMICOLON, kShift, 0, VK_OEM_1, 0xC7},
                      {"Ctrl+c cedilla", KEY_SEMICOLON, kCtrl, 0, VK_OEM_1, kNone},
                      {"; where US has /", KEY_SLASH, 0, 0, VK_OEM_2, ';'},
                      {"the extra key, /", KEY_RO, 0, 0, VK_ABNT_C1, '/'},
                      {"Shift+the extra key", KEY_RO, kShift, 0, VK_ABNT_C1, '?'},
                      {"' where US has `", KEY_GRAVE, 0, 0, VK_OEM_3, '\''},
                      {"[ where US has ]", KEY_RIGHTBRACE, 0, 0, VK_OEM_6, '['},
                      {"] where US has \\", KEY_BACKSLASH, 0, 0, VK_OEM_5, ']'},
                      {"the ISO key, \\", KEY_102ND, 0, 0, VK_OEM_102, '\\'},
                      {"dead acute", KEY_LEFTBRACE, 0, 0, VK_OEM_4, kNone},
                      {"dead grave", KEY_LEFTBRACE, kShift, 0, VK_OEM_4, kNone},
                      {"dead tilde", KEY_APOSTROPHE, 0, 0, VK_OEM_7, kNone},
                      {"Shift+6, dead diaeresis", KEY_6, kShift, 0, '6', kNone},
                      {"e after a dead key", KEY_E, 0, 0, 'E', 'e'},
                      {"AltGr+q", KEY_Q, kAltGr, 0, 'Q', '/'},
                      {"AltGr+e, degree sign", KEY_E, kAltGr, 0, 'E', 0xB0},
                      {"AltGr+2, superscript two", KEY_2, kAltGr, 0, '2', 0xB2},
                      {"AltGr+c cedilla, dead acute", KEY_SEMICOLON, kAltGr, 0, VK_OEM_1, kNone},
                      {"Num Lock, keypad decimal", KEY_KPDOT, 0, kNumLock, VK_DECIMAL, ','},
                      {"keypad's second decimal key", KEY_KPCOMMA, 0, kNumLock, VK_ABNT_C2, '.'},
                  });
}

TEST_F(HostSettings, CharactersBeyondLatin1TypeNothing) {
  XkbKeyboard keyboard;
  ASSERT_EQ(keyboard.SetKeymapNames("de"), "");
  // The euro sign lies beyond one byte, so AltGr+e types nothing, while ß fits and comes as 0xDF.
  Check(keyboard, {
                      {"AltGr+e, the euro sign", KEY_E, kAltGr, 0, 'E', kNone},
                      {"y where US has z", KEY_Z, 0, 0, 'Y', 'y'},
                      {"sharp s", KEY_MINUS, 0, 0, VK_OEM_MINUS, 0xDF},
                  });
  // Loading a second keymap on the same object replaces the first.
  ASSERT_EQ(keyboard.SetKeymapNames("ru"), "");
  // Cyrillic letters: the code of the US letter at the place, and no character.
  Check(keyboard, {{"Cyrillic ef", KEY_A, 0, 0, 'A', kNone}});
}

TEST_F(HostSettings, TheActiveLayoutOfTwoDecides) {
  XkbKeyboard keyboard;
  ASSERT_EQ(keyboard.SetKeymapNames("us,fr"), "");
  // The last argument selects the layout group: 1 is the second name in "us,fr".
  keyboard.UpdateModifiers(0, 0, 0, 1);  // the second layout, French
  // The French layout puts a where US has q, so the virtual key follows the character: 'A'.
  EXPECT_EQ(keyboard.Press(KEY_Q).Key, 'A');
  EXPECT_EQ(keyboard.Press(KEY_Q).Char, 'a');
  // French m's place on US has the comma, so it gets VK_OEM_COMMA rather than a letter code.
  EXPECT_EQ(keyboard.Press(KEY_M).Key, VK_OEM_COMMA);
  // Group 0 brings the US layout back for the same keys.
  keyboard.UpdateModifiers(0, 0, 0, 0);
  EXPECT_EQ(keyboard.Press(KEY_Q).Key, 'Q');
  EXPECT_EQ(keyboard.Press(KEY_M).Key, 'M');
}

// A keymap as a compositor sends it, whole and without includes: an AZERTY-like corner where the
// layout's characters decide the letter and punctuation codes.
constexpr char kKeymapText[] = R"(xkb_keymap {
  xkb_keycodes "corner" {
    minimum = 8;
    maximum = 255;
    <ESC> = 9; <AE01> = 10; <AD01> = 24; <AC10> = 47; <LFSH> = 50; <AB07> = 58;
  };
  xkb_types "corner" {
    type "ONE_LEVEL" { modifiers = none; map[none] = Level1; };
    type "TWO_LEVEL" { modifiers = Shift; map[Shift] = Level2; };
    type "ALPHABETIC" { modifiers = Shift + Lock; map[Shift] = Level2; map[Lock] = Level2; };
  };
  xkb_compatibility "corner" {
    interpret Shift_L { action = SetMods(modifiers = Shift); };
  };
  xkb_symbols "corner" {
    key <ESC> { [ Escape ] };
    key <AE01> { [ ampersand, 1 ] };
    key <AD01> { [ a, A ] };
    key <AC10> { [ m, M ] };
    key <AB07> { [ comma, question ] };
    key <LFSH> { [ Shift_L ] };
    modifier_map Shift { <LFSH> };
  };
};
)";

// Shared by both compositor tests, so the refusal test can show the old keymap survived. A letter
// gets the code of the letter it types, a digit key keeps its digit code even with & on its first
// level, and a key the keymap lacks still gets the US letter's code but no character.
const std::vector<Case> kCornerCases = {
    {"a where US has q", KEY_Q, 0, 0, 'A', 'a'},
    {"m where US has ;", KEY_SEMICOLON, 0, 0, 'M', 'm'},
    {", where US has m", KEY_M, 0, 0, VK_OEM_COMMA, ','},
    {"& where US has 1", KEY_1, 0, 0, '1', '&'},
    {"Shift+&", KEY_1, kShift, 0, '1', '1'},
    {"Escape", KEY_ESC, 0, 0, VK_ESCAPE, 0x1B},
    {"a key the keymap lacks", KEY_B, 0, 0, 'B', kNone},
};

// The keymap in a sealed memory file, as compositors share it: `size` counts the closing NUL.
int KeymapFile(const std::string& text) {
  // A memory-backed file needs no path on disk and is closed across exec.
  const int fd = memfd_create("keymap", MFD_CLOEXEC);
  if (fd < 0) return -1;
  // Writes the closing NUL as well, so the size matches sizeof kKeymapText, which also counts it;
  // a short write closes the file and reports -1.
  if (write(fd, text.c_str(), text.size() + 1) != static_cast<ssize_t>(text.size() + 1)) {
    close(fd);
    return -1;
  }
  return fd;
}

TEST(KeymapFromTheCompositor, TextThroughTheSharedFile) {
  XkbKeyboard keyboard;
  // With no keymap loaded, any key reads as 0xFF.
  EXPECT_FALSE(keyboard.HasKeymap());
  EXPECT_EQ(keyboard.Press(KEY_A).Key, 0xFF);
  const int fd = KeymapFile(kKeymapText);
  ASSERT_GE(fd, 0);
  // The size passed includes the closing NUL the file holds.
  EXPECT_EQ(keyboard.SetKeymap(fd, sizeof kKeymapText), "");
  EXPECT_TRUE(keyboard.HasKeymap());
  // The file stays open for its owner.
  EXPECT_EQ(lseek(fd, 0, SEEK_SET), 0);
  close(fd);
  // The keymap still works after the file is closed, so it does not depend on the descriptor.
  Check(keyboard, kCornerCases);
}

TEST(KeymapFromTheCompositor, ABadKeymapIsRefusedWithItsReasonAndTheOldOneKept) {
  XkbKeyboard keyboard;
  ASSERT_EQ(keyboard.SetKeymapText(kKeymapText), "");

  std::string damaged = kKeymapText;
  // The 12 characters of "key <AD01> {" become "key <AD01> [[", a syntax error in the symbols
  // section.
  damaged.replace(damaged.find("key <AD01> {"), 12, "key <AD01> [[");
  const std::string reason = keyboard.SetKeymapText(damaged);
  EXPECT_NE(reason.find("the keymap does not compile: "), std::string::npos) << reason;
  EXPECT_NE(reason.find("syntax error"), std::string::npos) << reason;

  const int fd = KeymapFile(kKeymapText);
  ASSERT_GE(fd, 0);
  // A size larger than the bytes written is refused with the file's real size in the reason.
  const std::string shortFile = keyboard.SetKeymap(fd, 4096 * 4);
  EXPECT_NE(shortFile.find("the keymap cannot be mapped: the file holds "), std::string::npos)
      << shortFile;
  // A size of zero is refused on its own, before any mapping.
  EXPECT_NE(keyboard.SetKeymap(fd, 0).find("0 bytes"), std::string::npos);
  // The largest 32-bit size is refused as beyond what can be mapped.
  EXPECT_NE(keyboard.SetKeymap(fd, 0xFFFFFFFFu).find("beyond"), std::string::npos);
  close(fd);
  // With the file closed, the system error text for the bad descriptor appears in the reason.
  const std::string closedFile = keyboard.SetKeymap(fd, sizeof kKeymapText);
  EXPECT_NE(closedFile.find("Bad file descriptor"), std::string::npos) << closedFile;

  // A layout name that does not compile is refused with the name quoted in the reason.
  EXPECT_NE(keyboard.SetKeymapNames("no-such-layout").find("\"no-such-layout\" does not compile"),
            std::string::npos);
  // After every refusal the first keymap is still loaded, and its cases give the same results.
  EXPECT_TRUE(keyboard.HasKeymap());
  Check(keyboard, kCornerCases);
}

}  // namespace
