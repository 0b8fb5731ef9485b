// The full-screen state of the play window under an X window manager that follows the EWMH
// conventions (_NET_WM_STATE_FULLSCREEN on one monitor, _NET_WM_FULLSCREEN_MONITORS).
//
// A borderless window the size of the monitor is not enough: a window manager keeps its panels
// and docks above ordinary windows (icewm's taskbar stays over the bottom of such a window). A
// window in the full-screen state covers them. With no window manager running nothing is asked:
// the window lies where it was put, over everything.
#pragma once

struct _XDisplay;

namespace sdlbackend {

class XFullScreen {
 public:
  // For `window`, to be full screen on the monitor of the server's list numbered `monitorIndex`;
  // kNoMonitor names none, and leaves the window's place to the window manager.
  static constexpr int kNoMonitor = -1;
  XFullScreen(_XDisplay* display, unsigned long window, int monitorIndex)
      : display_(display), window_(window), monitor_(monitorIndex) {}

  // Before the window is mapped: the state the window manager is to take it over in (and, with
  // no monitor named, no place of the program's: the window goes where a new window goes).
  void BeforeMap(bool fullScreen);
  // Once it is mapped: asks the window manager to change the state.
  void Request(bool fullScreen);
  // The monitor to be full screen on from the next request on.
  void SetMonitor(int monitorIndex) { monitor_ = monitorIndex; }
  // Takes out the minimum and maximum size SDL pins a window it is not to resize to.
  void LeaveSizeFree();

 private:
  // Takes out the hints of the size, and of the place SDL gives every window it makes.
  void LeaveFree(long flags);

  // Whether a window manager that knows the full-screen state runs now.
  bool ManagerSupportsFullScreen();
  unsigned long Intern(const char* name);

  _XDisplay* display_;
  unsigned long window_;
  int monitor_;
};

}  // namespace sdlbackend
