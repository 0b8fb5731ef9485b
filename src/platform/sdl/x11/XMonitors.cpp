#include "platform/sdl/x11/XMonitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <vector>

#include "platform/sdl/x11/XReplies.h"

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
  std::vector<ReportedMonitor> reported;
  for (int i = 0; i < count; ++i) {
    const XRRMonitorInfo& m = monitors[i];
    reported.push_back({m.x, m.y, m.width, m.height, m.primary != 0});
  }
  XRRFreeMonitors(monitors);
  return ChooseMonitor(reported, whole.Bounds);
}

std::optional<XMonitor> PrimaryMonitorOfDisplay() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return std::nullopt;
  const XMonitor monitor = PrimaryMonitor(display);
  XCloseDisplay(display);
  return monitor;
}

}  // namespace sdlbackend
