// The monitor the program takes for its screen on X11: the primary one of the RandR 1.5 monitor
// list, else the first, unless a window manager puts the full-screen window on another. A screen
// coordinate (0, 0) is that monitor's top-left corner, as on Windows, wherever the monitor lies on
// the X screen; the other monitors show what they showed.
#pragma once

#include <optional>

#include "vcl/Types.h"

struct _XDisplay;

namespace sdlbackend {

struct XMonitor {
  vcl::TRect Bounds;  // in root window coordinates
  // The monitor's place in the X server's list, which is also the Xinerama order that window
  // managers number monitors by (_NET_WM_FULLSCREEN_MONITORS).
  int Index = 0;
};

// The primary monitor of the display's default screen, else the first; the whole screen when the
// server lists no monitors (no RandR 1.5).
XMonitor PrimaryMonitor(_XDisplay* display);

// The monitor whose area is exactly the window's `bounds` (root coordinates), if any: where a
// window manager has made the window full screen.
std::optional<XMonitor> MonitorCoveredBy(_XDisplay* display, const vcl::TRect& bounds);

// Whether the X server is Xwayland, which names its RandR outputs XWAYLAND0, XWAYLAND1, ...; no
// other server does. Its compositor puts windows where it chooses, and knows where the pointer is
// when Xwayland does not.
bool IsXwayland(_XDisplay* display);

// The same on a short connection of its own to the display SDL uses, for before SDL has a window
// to lend its connection; nothing when no X server answers.
std::optional<XMonitor> PrimaryMonitorOfDisplay();

}  // namespace sdlbackend
