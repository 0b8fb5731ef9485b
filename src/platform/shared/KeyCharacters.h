// What Windows makes of a key-down that the layout has no say in, for a backend that reads the
// keyboard itself (Windows' own messages say it): the codes of the punctuation keys, and the
// characters of Escape, Backspace, Return and Tab, of Ctrl with a key, and of Alt with a key.
#pragma once

#include <cstdint>
#include <optional>

#include "vcl/Types.h"

namespace sharedplatform {

// The code of the punctuation key that types `character` unshifted on the US layout (';' is
// VK_OEM_1, '[' VK_OEM_4), or 0 for any other character. A layout that puts punctuation on a
// letter's place (Dvorak's apostrophe where US has Q, AZERTY's comma where US has M) gives that
// code there.
vcl::Word PunctuationKeyOf(std::uint32_t character);

struct KeyCharacter {
  // The layout's character is typed (none is known here): no Ctrl and no Alt, or both together,
  // which is AltGr on Windows and types the layout's third-level characters.
  bool FromLayout = false;
  // Otherwise the character typed, or none.
  std::optional<std::uint8_t> Char;
};

// What key-down `key` types with these modifiers held. Alt alone types nothing (Windows sends the
// key's character as WM_SYSCHAR, not WM_CHAR); Escape, Backspace, Return and Tab type their
// control characters; Ctrl with a letter, or with one of the US layout's control punctuation keys,
// types the control character of that key.
KeyCharacter KeyCharacterOf(vcl::Word key, bool shift, bool ctrl, bool alt);

}  // namespace sharedplatform
