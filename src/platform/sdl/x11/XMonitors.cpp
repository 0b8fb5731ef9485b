#include "platform/sdl/x11/XMonitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace sdlbackend {
namespace {

bool HasMonitorList(Display* display) {
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XRRQueryExtension(display, &event, &error)) return false;
  if (!XRRQueryVersion(display, &major, &minor)) return false;
  return major > 1 || (major == 1 && minor >= 5);
}

}  // namespace

XMonitor PrimaryMonitor(Display* display) {
  const int screen = DefaultScreen(display);
  XMonitor whole{{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)}, 0};
  if (!HasMonitorList(display)) return whole;
  int count = 0;
  // Active monitors only: those that show something.
  XRRMonitorInfo* monitors = XRRGetMonitors(display, RootWindow(display, screen), True, &count);
  if (!monitors) return whole;
  int chosen = -1;
  for (int i = 0; i < count && chosen < 0; ++i)
    if (monitors[i].primary) chosen = i;
  if (chosen < 0 && count > 0) chosen = 0;
  XMonitor result = whole;
  if (chosen >= 0 && monitors[chosen].width > 0 && monitors[chosen].height > 0) {
    const XRRMonitorInfo& m = monitors[chosen];
    result = {{m.x, m.y, m.x + m.width, m.y + m.height}, chosen};
  }
  XRRFreeMonitors(monitors);
  return result;
}

std::optional<XMonitor> PrimaryMonitorOfDisplay() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return std::nullopt;
  const XMonitor monitor = PrimaryMonitor(display);
  XCloseDisplay(display);
  return monitor;
}

}  // namespace sdlbackend
