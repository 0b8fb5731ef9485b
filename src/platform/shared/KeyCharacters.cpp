/*
 * Works out what a key-down types from its virtual-key code and modifiers, without the layout.
 * KeyCharacterOf settles the fixed keys and Alt, hands Ctrl combinations to ControlCharacter, and
 * marks the rest as the layout's.
 */
#include "platform/shared/KeyCharacters.h"

#include "vcl/Keys.h"

namespace sharedplatform {
namespace {

using namespace vcl;

struct CharacterKey {
  char Character;
  Word Key;
};
constexpr CharacterKey kPunctuationKeys[] = {
    {';', VK_OEM_1},      {'=', VK_OEM_PLUS}, {',', VK_OEM_COMMA}, {'-', VK_OEM_MINUS},
    {'.', VK_OEM_PERIOD}, {'/', VK_OEM_2},    {'`', VK_OEM_3},     {'[', VK_OEM_4},
    {'\\', VK_OEM_5},     {']', VK_OEM_6},    {'\'', VK_OEM_7},
};

std::optional<std::uint8_t> ControlCharacter(Word key, bool shift) {
  // Letter codes are uppercase ASCII, so Ctrl+A gives 1 and Ctrl+Z gives 26.
  if (key >= 'A' && key <= 'Z') return static_cast<std::uint8_t>(key - 'A' + 1);
  switch (key) {
    case VK_OEM_4:
      return 0x1B;
    case VK_OEM_5:
      return 0x1C;
    case VK_OEM_6:
      return 0x1D;
    case VK_SPACE:
      return ' ';
    default:
      break;
  }
  // These apply only with Shift: Ctrl+Shift+6 gives 0x1E, Ctrl+Shift+minus 0x1F and Ctrl+Shift+2
  // 0x00.
  if (shift && key == '6') return 0x1E;
  if (shift && key == VK_OEM_MINUS) return 0x1F;
  if (shift && key == '2') return 0x00;
  return std::nullopt;
}

}  // namespace

Word PunctuationKeyOf(std::uint32_t character) {
  for (const CharacterKey& k : kPunctuationKeys)
    if (character == static_cast<unsigned char>(k.Character)) return k.Key;
  return 0;
}

KeyCharacter KeyCharacterOf(Word key, bool shift, bool ctrl, bool alt) {
  KeyCharacter c;
  // Returns neither a character nor FromLayout.
  if (alt && !ctrl) return c;
  switch (key) {
    case VK_ESCAPE:
      c.Char = 0x1B;
      return c;
    case VK_BACK:
      c.Char = ctrl ? 0x7F : 0x08;
      return c;
    case VK_RETURN:
      c.Char = ctrl ? 0x0A : 0x0D;
      return c;
    case VK_TAB:
      // Ctrl+Tab types nothing.
      if (!ctrl) c.Char = 0x09;
      return c;
    default:
      break;
  }
  if (ctrl && !alt) {
    c.Char = ControlCharacter(key, shift);
    return c;
  }
  // Reached with neither Ctrl nor Alt held, or with both.
  c.FromLayout = true;
  return c;
}

}  // namespace sharedplatform
