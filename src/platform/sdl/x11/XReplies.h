// What other X clients and the X server hand the session, made into values with nothing taken on
// trust: the items of a window property (any client can write one, of any type, format and
// length), the monitor list, the text of a key. Pure: no connection, so the fuzzers and the unit
// tests reach them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sdl/x11/XMonitors.h"

namespace sdlbackend {

// The 32-bit items of an XGetWindowProperty answer (Xlib hands them out as longs, `count` of them
// at `data`); empty unless the property has the type asked for and format 32.
std::vector<unsigned long> Property32Items(unsigned long actualType, unsigned long wantedType,
                                           int format, unsigned long count, const void* data);

// A window property that names one window (a published play window): the window, else 0.
unsigned long OneWindow(const std::vector<unsigned long>& items);

// A list of atoms (_NET_WM_STATE) with `atom` in it once when `on`, else not at all; the others
// kept in their order.
std::vector<unsigned long> WithAtom(std::vector<unsigned long> atoms, unsigned long atom, bool on);

// One entry of the RandR monitor list, as the server reports it.
struct ReportedMonitor {
  int X = 0, Y = 0, Width = 0, Height = 0;
  bool Primary = false;
};

// The primary monitor of the list, else the first; `whole` (the screen) when the list is empty or
// the chosen monitor has no area. A monitor is kept within the screen's coordinate range.
XMonitor ChooseMonitor(const std::vector<ReportedMonitor>& monitors, const vcl::TRect& whole);

// The monitor of the list whose area is exactly `window`'s (a window a window manager made full
// screen there), if any; the first of equal ones.
std::optional<XMonitor> MonitorCoveredBy(const std::vector<ReportedMonitor>& monitors,
                                         const vcl::TRect& window);

// The printable Latin-1 characters of a key's text as XLookupString gives it: the control
// characters (Delete's 127 among them) are the key translation's to give or not.
std::string PrintableLatin1(std::string_view text);

}  // namespace sdlbackend
