// Keeps the keyboard focus on the play window while it is shown.
//
// With no window manager nobody gives the focus back when the window that held it goes away: it
// falls to None (or PointerRoot), and the toy, still covering the screen and holding the pointer,
// gets no key, not even Escape. The X server reports every such fall as a FocusIn on the root
// window; this takes the focus back then. A focus that moves to another program's window, as a
// window manager's task switcher does, is left there.
#pragma once

#include <memory>

struct _XDisplay;
struct SDL_Window;
union SDL_Event;

namespace sdlbackend {

class KeyboardFocus {
 public:
  // For a window on X11; nothing for other video drivers. Sees the X events through SDL's event
  // filter, which it takes for the window's life.
  static std::unique_ptr<KeyboardFocus> ForWindow(SDL_Window* window);

  KeyboardFocus(_XDisplay* display, unsigned long window);
  ~KeyboardFocus();
  KeyboardFocus(const KeyboardFocus&) = delete;
  KeyboardFocus& operator=(const KeyboardFocus&) = delete;

  // Only a shown window takes the focus.
  void SetShown(bool shown) { shown_ = shown; }

 private:
  static int Filter(void* self, SDL_Event* event);

  _XDisplay* display_;
  unsigned long window_;
  bool shown_ = false;
};

}  // namespace sdlbackend
