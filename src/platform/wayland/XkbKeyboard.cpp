#include "platform/wayland/XkbKeyboard.h"

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <xkbcommon/xkbcommon.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/shared/KeyCharacters.h"
#include "vcl/Keys.h"

#ifndef KELPO_XKB_BASE
#define KELPO_XKB_BASE "/usr/share/X11/xkb"
#endif

namespace waylandbackend {
namespace {

using namespace vcl;

// A compositor's keymap is some tens of kilobytes; a size far beyond is a broken message, not a
// keymap to map.
constexpr std::uint32_t kMaxKeymapBytes = 16u << 20;
// libxkbcommon's messages kept for a refused keymap's reason.
constexpr std::size_t kMaxLogBytes = 600;

// evdev codes are xkb keycodes less 8 (the X server's offset, which xkb keymaps keep).
constexpr std::uint32_t kXkbOffset = 8;
// Beyond the kernel's KEY_MAX no key exists; beyond it the offset could wrap.
constexpr std::uint32_t kMaxEvdevKey = KEY_MAX;

void CollectLog(xkb_context* context, xkb_log_level /*level*/, const char* format, va_list args) {
  auto* log = static_cast<std::string*>(xkb_context_get_user_data(context));
  if (log == nullptr || log->size() >= kMaxLogBytes) return;
  char line[512];
  std::vsnprintf(line, sizeof line, format, args);
  std::string text = line;
  const auto blank = [](char c) { return c == '\n' || c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.back())) text.pop_back();
  while (!text.empty() && blank(text.front())) text.erase(0, 1);
  if (text.empty()) return;
  if (!log->empty()) *log += "; ";
  *log += text;
  if (log->size() > kMaxLogBytes) log->resize(kMaxLogBytes);
}

struct EvdevKey {
  std::uint16_t Code;
  Word Key;
};

// The character keys by place, with the code Windows gives each on the US layout; a layout's
// character on the key can decide instead (see VirtualKey).
constexpr EvdevKey kLetterPlaces[] = {
    {KEY_Q, 'Q'}, {KEY_W, 'W'}, {KEY_E, 'E'}, {KEY_R, 'R'}, {KEY_T, 'T'}, {KEY_Y, 'Y'},
    {KEY_U, 'U'}, {KEY_I, 'I'}, {KEY_O, 'O'}, {KEY_P, 'P'}, {KEY_A, 'A'}, {KEY_S, 'S'},
    {KEY_D, 'D'}, {KEY_F, 'F'}, {KEY_G, 'G'}, {KEY_H, 'H'}, {KEY_J, 'J'}, {KEY_K, 'K'},
    {KEY_L, 'L'}, {KEY_Z, 'Z'}, {KEY_X, 'X'}, {KEY_C, 'C'}, {KEY_V, 'V'}, {KEY_B, 'B'},
    {KEY_N, 'N'}, {KEY_M, 'M'},
};
constexpr EvdevKey kDigitPlaces[] = {
    {KEY_1, '1'}, {KEY_2, '2'}, {KEY_3, '3'}, {KEY_4, '4'}, {KEY_5, '5'},
    {KEY_6, '6'}, {KEY_7, '7'}, {KEY_8, '8'}, {KEY_9, '9'}, {KEY_0, '0'},
};
// The punctuation keys go by place on Windows' US and Brazilian ABNT2 layouts alike, whatever they
// type: ABNT2's key right of L types ç and is VK_OEM_1, its key right of the period key types ';'
// and is VK_OEM_2. ABNT2's extra key between that one and the right Shift has a code of its own.
constexpr EvdevKey kPunctuationPlaces[] = {
    {KEY_GRAVE, VK_OEM_3},     {KEY_MINUS, VK_OEM_MINUS},  {KEY_EQUAL, VK_OEM_PLUS},
    {KEY_LEFTBRACE, VK_OEM_4}, {KEY_RIGHTBRACE, VK_OEM_6}, {KEY_BACKSLASH, VK_OEM_5},
    {KEY_SEMICOLON, VK_OEM_1}, {KEY_APOSTROPHE, VK_OEM_7}, {KEY_COMMA, VK_OEM_COMMA},
    {KEY_DOT, VK_OEM_PERIOD},  {KEY_SLASH, VK_OEM_2},      {KEY_102ND, VK_OEM_102},
    {KEY_RO, VK_ABNT_C1},
};

// The keys whose code goes by place alone, besides the character keys and the keypad's digits.
constexpr EvdevKey kFixedKeys[] = {
    {KEY_ESC, VK_ESCAPE},
    {KEY_BACKSPACE, VK_BACK},
    {KEY_TAB, VK_TAB},
    {KEY_ENTER, VK_RETURN},
    {KEY_SPACE, VK_SPACE},
    {KEY_CAPSLOCK, VK_CAPITAL},
    {KEY_F1, VK_F1},
    {KEY_F2, VK_F1 + 1},
    {KEY_F3, VK_F1 + 2},
    {KEY_F4, VK_F1 + 3},
    {KEY_F5, VK_F1 + 4},
    {KEY_F6, VK_F1 + 5},
    {KEY_F7, VK_F1 + 6},
    {KEY_F8, VK_F1 + 7},
    {KEY_F9, VK_F1 + 8},
    {KEY_F10, VK_F1 + 9},
    {KEY_F11, VK_F1 + 10},
    {KEY_F12, VK_F1 + 11},
    {KEY_SYSRQ, VK_SNAPSHOT},
    {KEY_SCROLLLOCK, VK_SCROLL},
    {KEY_PAUSE, VK_PAUSE},
    {KEY_INSERT, VK_INSERT},
    {KEY_HOME, VK_HOME},
    {KEY_PAGEUP, VK_PRIOR},
    {KEY_DELETE, VK_DELETE},
    {KEY_END, VK_END},
    {KEY_PAGEDOWN, VK_NEXT},
    {KEY_RIGHT, VK_RIGHT},
    {KEY_LEFT, VK_LEFT},
    {KEY_DOWN, VK_DOWN},
    {KEY_UP, VK_UP},
    {KEY_NUMLOCK, VK_NUMLOCK},
    {KEY_KPSLASH, VK_DIVIDE},
    {KEY_KPASTERISK, VK_MULTIPLY},
    {KEY_KPMINUS, VK_SUBTRACT},
    {KEY_KPPLUS, VK_ADD},
    {KEY_KPENTER, VK_RETURN},
    {KEY_KPEQUAL, VK_OEM_PLUS},
    // ABNT2's second keypad key beside the decimal one (the kernel calls it the keypad comma).
    {KEY_KPCOMMA, VK_ABNT_C2},
    {KEY_COMPOSE, VK_APPS},
    {KEY_MENU, VK_APPS},
    {KEY_HELP, VK_HELP},
    {KEY_SELECT, VK_SELECT},
    {KEY_CANCEL, VK_CANCEL},
    {KEY_MUTE, VK_VOLUME_MUTE},
    {KEY_VOLUMEDOWN, VK_VOLUME_DOWN},
    {KEY_VOLUMEUP, VK_VOLUME_UP},
    {KEY_NEXTSONG, VK_MEDIA_NEXT_TRACK},
    {KEY_PREVIOUSSONG, VK_MEDIA_PREV_TRACK},
    {KEY_STOPCD, VK_MEDIA_STOP},
    {KEY_PLAYPAUSE, VK_MEDIA_PLAY_PAUSE},
    {KEY_SLEEP, VK_SLEEP},
    // WM_KEYDOWN carries the generic modifier codes; only GetKeyState tells left from right.
    {KEY_LEFTSHIFT, VK_SHIFT},
    {KEY_RIGHTSHIFT, VK_SHIFT},
    {KEY_LEFTCTRL, VK_CONTROL},
    {KEY_RIGHTCTRL, VK_CONTROL},
    {KEY_LEFTALT, VK_MENU},
    {KEY_RIGHTALT, VK_MENU},
    {KEY_LEFTMETA, VK_LWIN},
    {KEY_RIGHTMETA, VK_RWIN},
};

template <std::size_t N>
Word Find(const EvdevKey (&table)[N], std::uint32_t code) {
  for (const EvdevKey& k : table)
    if (k.Code == code) return k.Key;
  return 0;
}

// The keypad's keys that Num Lock turns from navigation into digits, by place: Windows' code for
// each with Num Lock off and on.
struct KeypadKey {
  std::uint16_t Code;
  Word Navigation;
  Word Digit;
};
constexpr KeypadKey kKeypad[] = {
    {KEY_KP0, VK_INSERT, VK_NUMPAD0},    {KEY_KP1, VK_END, VK_NUMPAD0 + 1},
    {KEY_KP2, VK_DOWN, VK_NUMPAD0 + 2},  {KEY_KP3, VK_NEXT, VK_NUMPAD0 + 3},
    {KEY_KP4, VK_LEFT, VK_NUMPAD0 + 4},  {KEY_KP5, VK_CLEAR, VK_NUMPAD0 + 5},
    {KEY_KP6, VK_RIGHT, VK_NUMPAD0 + 6}, {KEY_KP7, VK_HOME, VK_NUMPAD0 + 7},
    {KEY_KP8, VK_UP, VK_NUMPAD0 + 8},    {KEY_KP9, VK_PRIOR, VK_NUMPAD0 + 9},
    {KEY_KPDOT, VK_DELETE, VK_DECIMAL},
};

bool IsKeypadCharacter(xkb_keysym_t sym) {
  return (sym >= XKB_KEY_KP_0 && sym <= XKB_KEY_KP_9) || sym == XKB_KEY_KP_Decimal ||
         sym == XKB_KEY_KP_Separator;
}

bool IsDeadKey(xkb_keysym_t sym) {
  char name[64];
  return xkb_keysym_get_name(sym, name, sizeof name) > 0 && std::strncmp(name, "dead_", 5) == 0;
}

bool IsPrintableLatin1(std::uint32_t c) {
  return (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF);
}

bool ModifierActive(xkb_state* state, const char* name) {
  return xkb_state_mod_name_is_active(state, name, XKB_STATE_MODS_EFFECTIVE) > 0;
}

}  // namespace

XkbKeyboard::XkbKeyboard() {
  // Only what the compositor sends, or the names asked for, make a keymap: no XKB_DEFAULT_*
  // variable, and only the system's keyboard data to include from.
  context_ = xkb_context_new(static_cast<xkb_context_flags>(XKB_CONTEXT_NO_ENVIRONMENT_NAMES |
                                                            XKB_CONTEXT_NO_DEFAULT_INCLUDES));
  if (context_ == nullptr) return;
  xkb_context_include_path_append(context_, KELPO_XKB_BASE);
  xkb_context_set_user_data(context_, &log_);
  xkb_context_set_log_fn(context_, CollectLog);
  xkb_context_set_log_level(context_, XKB_LOG_LEVEL_ERROR);
}

XkbKeyboard::~XkbKeyboard() {
  xkb_state_unref(state_);
  xkb_keymap_unref(keymap_);
  xkb_context_unref(context_);
}

std::string XkbKeyboard::SetKeymap(int fd, std::uint32_t size) {
  if (size == 0) return "the keymap cannot be mapped: the compositor gave its size as 0 bytes";
  if (size > kMaxKeymapBytes)
    return "the keymap cannot be mapped: its size, " + std::to_string(size) +
           " bytes, is beyond the " + std::to_string(kMaxKeymapBytes >> 20) + " MiB a keymap takes";
  struct stat file {};
  if (fstat(fd, &file) != 0)
    return std::string("the keymap cannot be mapped: ") + std::strerror(errno);
  // Pages past the file's end fault (SIGBUS) when read.
  if (S_ISREG(file.st_mode) && file.st_size < static_cast<off_t>(size))
    return "the keymap cannot be mapped: the file holds " + std::to_string(file.st_size) +
           " bytes of the " + std::to_string(size) + " the compositor gave";
  void* data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (data == MAP_FAILED)
    return std::string("the keymap cannot be mapped: ") + std::strerror(errno);
  // The text ends at its terminating NUL, which the size counts; a mapping without one is read
  // no further than its size.
  const auto* text = static_cast<const char*>(data);
  const std::string reason = SetKeymapText(std::string_view(text, strnlen(text, size)));
  munmap(data, size);
  return reason;
}

std::string XkbKeyboard::SetKeymapText(std::string_view text) {
  if (context_ == nullptr) return "the keymap cannot be compiled: libxkbcommon did not start";
  if (text.empty()) return "the keymap does not compile: its text is empty";
  log_.clear();
  // From a buffer with its length rather than from a NUL-terminated string: the text comes from
  // the compositor's mapping and is read no further.
  xkb_keymap* keymap = xkb_keymap_new_from_buffer(
      context_, text.data(), text.size(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  return Adopt(keymap, "the keymap does not compile");
}

std::string XkbKeyboard::SetKeymapNames(const char* layout, const char* variant) {
  if (context_ == nullptr) return "the keymap cannot be compiled: libxkbcommon did not start";
  log_.clear();
  const xkb_rule_names names = {"evdev", "pc105", layout, variant, nullptr};
  xkb_keymap* keymap = xkb_keymap_new_from_names(context_, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  std::string what = std::string("the keyboard layout \"") + (layout ? layout : "") + "\"";
  if (variant != nullptr && *variant != '\0') what += std::string(" (") + variant + ")";
  return Adopt(keymap, what + " does not compile");
}

std::string XkbKeyboard::Adopt(xkb_keymap* keymap, std::string_view failure) {
  if (keymap == nullptr) {
    std::string reason(failure);
    reason += log_.empty() ? " (libxkbcommon gave no reason)" : ": " + log_;
    return reason;
  }
  xkb_state* state = xkb_state_new(keymap);
  if (state == nullptr) {
    xkb_keymap_unref(keymap);
    return std::string(failure) + ": libxkbcommon could not make its state";
  }
  xkb_state_unref(state_);
  xkb_keymap_unref(keymap_);
  keymap_ = keymap;
  state_ = state;
  return {};
}

void XkbKeyboard::UpdateModifiers(std::uint32_t depressed, std::uint32_t latched,
                                  std::uint32_t locked, std::uint32_t group) {
  if (state_ == nullptr) return;
  xkb_state_update_mask(state_, depressed, latched, locked, 0, 0, group);
}

TShiftState XkbKeyboard::Shift() const {
  if (state_ == nullptr) return 0;
  TShiftState s = 0;
  if (ModifierActive(state_, XKB_MOD_NAME_SHIFT)) s |= ssShift;
  if (ModifierActive(state_, XKB_MOD_NAME_CTRL)) s |= ssCtrl;
  if (ModifierActive(state_, XKB_MOD_NAME_ALT)) s |= ssAlt;
  return s;
}

bool XkbKeyboard::Repeats(std::uint32_t evdevKey) const {
  if (keymap_ == nullptr || evdevKey > kMaxEvdevKey) return false;
  return xkb_keymap_key_repeats(keymap_, evdevKey + kXkbOffset) != 0;
}

Word XkbKeyboard::VirtualKey(std::uint32_t evdevKey) const {
  const xkb_keycode_t keycode = evdevKey + kXkbOffset;
  for (const KeypadKey& k : kKeypad) {
    // The keypad's code follows what the key types now: Num Lock on, and not undone by Shift.
    if (k.Code == evdevKey)
      return IsKeypadCharacter(xkb_state_key_get_one_sym(state_, keycode)) ? k.Digit : k.Navigation;
  }
  const Word letterPlace = Find(kLetterPlaces, evdevKey);
  const Word digitPlace = Find(kDigitPlaces, evdevKey);
  const Word punctuationPlace = Find(kPunctuationPlaces, evdevKey);
  if (letterPlace == 0 && digitPlace == 0 && punctuationPlace == 0) {
    const Word fixed = Find(kFixedKeys, evdevKey);
    return fixed != 0 ? fixed : kVkUnassigned;
  }
  // Letter codes follow the layout, as on Windows: the character the key types at its first level
  // in the active layout decides (AZERTY's A where US has Q), whatever Shift or Caps Lock do now.
  const xkb_layout_index_t layout = xkb_state_key_get_layout(state_, keycode);
  const xkb_keysym_t* syms = nullptr;
  std::uint32_t base = 0;
  if (layout != XKB_LAYOUT_INVALID &&
      xkb_keymap_key_get_syms_by_level(keymap_, keycode, layout, 0, &syms) == 1)
    base = xkb_keysym_to_utf32(xkb_keysym_to_lower(syms[0]));
  if (base >= 'a' && base <= 'z') return static_cast<Word>(base - 'a' + 'A');
  if (digitPlace != 0) return digitPlace;
  if (letterPlace != 0) {
    if (const Word punctuation = sharedplatform::PunctuationKeyOf(base)) return punctuation;
    return letterPlace;  // a letter of another script: the US letter at that place
  }
  return punctuationPlace;
}

KeyDown XkbKeyboard::Press(std::uint32_t evdevKey) {
  KeyDown down;
  if (state_ == nullptr || evdevKey > kMaxEvdevKey) return down;
  down.Key = VirtualKey(evdevKey);
  down.Shift = Shift();
  const bool shift = (down.Shift & ssShift) != 0;
  const bool ctrl = (down.Shift & ssCtrl) != 0;
  const bool alt = (down.Shift & ssAlt) != 0;
  const sharedplatform::KeyCharacter fixed =
      sharedplatform::KeyCharacterOf(down.Key, shift, ctrl, alt);
  if (!fixed.FromLayout) {
    down.Char = fixed.Char;
    return down;
  }
  const xkb_keycode_t keycode = evdevKey + kXkbOffset;
  // A dead key types nothing by itself on Windows until the next key composes with it; the
  // composed character is left out, as the X11 road's key presses leave it out, and the next key
  // types its own. (libxkbcommon 1.5 gives dead keysyms no character anyway; asked by name, it
  // stays so for a version that gives them their spacing or combining accent.)
  if (IsDeadKey(xkb_state_key_get_one_sym(state_, keycode))) return down;
  const std::uint32_t c = xkb_state_key_get_utf32(state_, keycode);
  if (IsPrintableLatin1(c)) down.Char = static_cast<std::uint8_t>(c);
  return down;
}

Word XkbKeyboard::Release(std::uint32_t evdevKey) {
  if (state_ == nullptr || evdevKey > kMaxEvdevKey) return kVkUnassigned;
  return VirtualKey(evdevKey);
}

}  // namespace waylandbackend
