// Fuzzes the compositor's keymap (wl_keyboard.keymap, xkb_v1 text) and the keys that follow it:
// the text up to the first NUL is the keymap; the bytes after it are keys (evdev codes) pressed
// and released, with modifier states between.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/wayland/XkbKeyboard.h"

// libxkbcommon 1.5 (Debian 12) leaks some of its parser's arrays on a keymap that does not
// compile; a plain C program that only compiles and frees such a keymap leaks the same. Its frames
// carry no frame pointers, so the report cannot tell its leaks from one of ours through it: the
// library's are left out here, and the keyboard's own handling of keymaps (one kept, the one
// before freed) is checked for leaks by its unit tests under the sanitizers.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libxkbcommon.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::size_t end = all.find('\0');
  const std::string_view text = all.substr(0, end);
  std::string_view keys = end == std::string_view::npos ? std::string_view() : all.substr(end + 1);
  static waylandbackend::XkbKeyboard* keyboard = [] {
    auto* k = new waylandbackend::XkbKeyboard;
    k->SetKeymapNames("us");
    return k;
  }();
  // A keymap that does not compile leaves the one before in use, with the reason said.
  const bool had = keyboard->HasKeymap();
  const std::string fault = keyboard->SetKeymapText(text);
  if (!fault.empty() && !had) std::abort();
  if (!keyboard->HasKeymap()) std::abort();
  while (keys.size() >= 2) {
    const std::uint32_t key =
        static_cast<std::uint8_t>(keys[0]) | (static_cast<std::uint32_t>(keys[1] & 0x7F) << 8);
    if (keys[1] & 0x80) {
      keyboard->UpdateModifiers(key, key >> 4, key >> 8, key & 3);
    } else {
      const waylandbackend::KeyDown down = keyboard->Press(key);
      if (down.Key > 0xFF) std::abort();
      keyboard->Repeats(key);
      keyboard->Release(key);
    }
    keys.remove_prefix(2);
  }
  keyboard->Shift();
  return 0;
}
