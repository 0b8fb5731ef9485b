// Keeps the keyboard focus on the play window while it is shown.
//
// With no window manager nobody gives the focus back when the window that held it goes away: it
// falls to None (or PointerRoot), and the toy, still covering the screen and holding the pointer,
// gets no key, not even Escape. The X server reports every such fall as a FocusIn on the root
// window; this takes the focus back then. A focus that moves to another program's window, as a
// window manager's task switcher does, is left there.
#pragma once

struct _XDisplay;
union _XEvent;

namespace sdlbackend {

class KeyboardFocus {
 public:
  // Asks the X server for the root window's focus changes, which the session passes to See().
  KeyboardFocus(_XDisplay* display, unsigned long window);
  KeyboardFocus(const KeyboardFocus&) = delete;
  KeyboardFocus& operator=(const KeyboardFocus&) = delete;

  // Only a shown window takes the focus.
  void SetShown(bool shown) { shown_ = shown; }
  // Takes the focus back if `event` reports that it fell to no window.
  void See(const _XEvent& event);

 private:
  _XDisplay* display_;
  unsigned long window_;
  bool shown_ = false;
};

}  // namespace sdlbackend
