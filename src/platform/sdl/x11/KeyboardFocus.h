// Keeps the keyboard focus on the play window where no window manager does.
//
// With no window manager nobody gives the focus back when the window that held it goes away: it
// falls to None, PointerRoot or the root window, and the toy, still covering the screen, gets no
// key, not even Escape. The X server reports every such fall as a FocusIn on the root window; this
// takes the focus back then. A focus that another program's window takes is left there (the toy
// then lets the pointer go), and with no window manager to give it back a click on the play window
// does, as a click-to-focus window manager would.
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
  // Takes the focus back if `event` reports that it fell to no window, or is a button press on
  // the play window while another window has the focus and no window manager runs.
  void See(const _XEvent& event);

 private:
  bool Viewable();
  bool WindowManagerRuns();

  _XDisplay* display_;
  unsigned long window_;
  bool shown_ = false;
};

}  // namespace sdlbackend
