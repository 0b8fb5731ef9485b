/*
 * Reads the monitors through RandR on a given X connection and answers from them. MonitorList
 * copies the server's monitor list into plain values, which ChooseMonitor and the list form of
 * MonitorCoveredBy then work from. IsXwayland looks at the names of the RandR outputs instead.
 * PrimaryMonitorOfDisplay opens and closes its own connection around one PrimaryMonitor call.
 */
#include "platform/sdl/x11/XMonitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstring>
#include <vector>

#include "platform/sdl/x11/XReplies.h"

namespace sdlbackend {
namespace {

bool HasMonitorList(Display* display) {
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XRRQueryExtension(display, &event, &error)) return false;
  if (!XRRQueryVersion(display, &major, &minor)) return false;
  // XRRGetMonitors needs RandR 1.5, so a server that reports 1.4 gives an empty list.
  return major > 1 || (major == 1 && minor >= 5);
}

// The active monitors (those that show something), as the server lists them; none without
// RandR 1.5.
std::vector<ReportedMonitor> MonitorList(Display* display) {
  std::vector<ReportedMonitor> reported;
  if (!HasMonitorList(display)) return reported;
  int count = 0;
  // True asks for the active monitors only.
  XRRMonitorInfo* monitors = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
  if (!monitors) return reported;
  for (int i = 0; i < count; ++i) {
    const XRRMonitorInfo& m = monitors[i];
    reported.push_back({m.x, m.y, m.width, m.height, m.primary != 0});
  }
  XRRFreeMonitors(monitors);
  return reported;
}

}  // namespace

XMonitor PrimaryMonitor(Display* display) {
  const int screen = DefaultScreen(display);
  // The whole default screen goes along for ChooseMonitor to fall back on when the list is empty.
  const vcl::TRect whole{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
  return ChooseMonitor(MonitorList(display), whole);
}

std::optional<XMonitor> MonitorCoveredBy(Display* display, const vcl::TRect& bounds) {
  return MonitorCoveredBy(MonitorList(display), bounds);
}

bool IsXwayland(Display* display) {
  int event = 0, error = 0;
  if (!XRRQueryExtension(display, &event, &error)) return false;
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
  if (!resources) return false;
  bool found = false;
  for (int i = 0; i < resources->noutput && !found; ++i) {
    if (XRROutputInfo* output = XRRGetOutputInfo(display, resources, resources->outputs[i])) {
      // Only the first eight characters are compared, so XWAYLAND0, XWAYLAND1 and so on all match,
      // and the loop stops at the first one.
      found = std::strncmp(output->name, "XWAYLAND", 8) == 0;
      XRRFreeOutputInfo(output);
    }
  }
  XRRFreeScreenResources(resources);
  return found;
}

std::optional<XMonitor> PrimaryMonitorOfDisplay() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return std::nullopt;
  const XMonitor monitor = PrimaryMonitor(display);
  XCloseDisplay(display);
  return monitor;
}

}  // namespace sdlbackend
