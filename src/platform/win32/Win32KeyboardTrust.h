// Whether the foreground window can be taken to have the keyboard.
//
// On Windows it can: the window in front with the focus is the one the keys go to. Under Wine
// with windows that the X window manager manages (Wine's default) it cannot. The window manager
// offers a window the focus (WM_TAKE_FOCUS); Wine makes the window its foreground window first and
// asks the X server for the focus after, with the time the offer carried. Where the server drops
// that request (icewm's offer at a window's first showing, measured with a plain Win32 program
// too), GetForegroundWindow, GetFocus and WM_ACTIVATE all say the window is in front with the
// focus, while every key goes to the window manager's own window and a clip set then (an X
// pointer grab) keeps every click away from the window manager: the desktop is stuck. Nothing a
// Win32 program can ask tells the two apart; a key coming to the window does.
#pragma once

#include <string>

namespace vcl {

// True when the program runs under Wine and Wine lets the X window manager manage its windows:
// the window then counts as having the keyboard only once a key has come to it since it came to
// the front. False on Windows, and under Wine with unmanaged windows, which Wine focuses itself.
bool ForegroundMayLackKeyboard();

// Wine's X11 driver setting "Managed" for the program file `programFileName` ("kelpo.exe"), read
// as the driver reads it: the program's own key under Software\Wine\AppDefaults first, then the
// driver's; a value beginning with y, t or 1 lets the window manager manage, and so does none.
bool WineLetsWindowManagerManage(const std::string& programFileName);

}  // namespace vcl
