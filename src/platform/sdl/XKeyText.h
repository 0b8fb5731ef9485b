// The characters of X key presses, taken by the program itself rather than through an input method.
//
// An input method (IBus, fcitx) that SDL hands the keys to swallows the keys of its own sequences
// (IBus's Ctrl+Shift+U Unicode entry takes the letters, digits and Space that follow, and the first
// Escape) and SDL then reports no key-down for them at all. SDL's text input is therefore switched
// off, and the characters come from the key events as the keyboard layout alone makes them.
#pragma once

#include <string>

union SDL_Event;

namespace sdlbackend {

// Whether the event is SDL's SDL_SYSWMEVENT of an X KeyPress, or of a KeyRelease.
bool IsXKeyPress(const SDL_Event& event);
bool IsXKeyRelease(const SDL_Event& event);

// The X keycode of a key event; 0 for the key press an input method of Xlib's makes to hand over
// what a sequence composed.
unsigned XKeycodeOf(const SDL_Event& keyEvent);

// The printable Latin-1 characters the layout gives that key press, with the modifiers it was
// pressed with.
std::string Latin1TextOf(const SDL_Event& keyPress);

}  // namespace sdlbackend
