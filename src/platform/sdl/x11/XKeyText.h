// The characters of X key presses, taken by the program itself rather than through an input method.
//
// An input method that SDL hands the keys to (IBus, fcitx, over D-Bus) swallows the keys of its own
// sequences: after IBus's Ctrl+Shift+U Unicode entry SDL reports no key-down for the letters,
// digits and Space that follow, nor for the first Escape. The X11 session therefore switches SDL's
// text input off, and the characters come from the key presses as the keyboard layout alone makes
// them.
#pragma once

#include <string>

union _XEvent;

namespace sdlbackend {

// The printable Latin-1 characters the layout gives an X KeyPress with the modifiers it carries.
std::string Latin1TextOf(const _XEvent& keyPress);

}  // namespace sdlbackend
