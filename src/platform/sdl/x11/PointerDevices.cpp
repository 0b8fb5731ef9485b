#include "platform/sdl/x11/PointerDevices.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <algorithm>
#include <cstring>

#include "platform/sdl/x11/XMonitors.h"

namespace sdlbackend {

PointerDevices::PointerDevices(Display* display) : display_(display) {
  // SDL has asked for 2.2 already, and a client may not ask for less than it did before.
  int event = 0, error = 0, major = 2, minor = 2;
  if (!XQueryExtension(display_, "XInputExtension", &inputOpcode_, &event, &error) ||
      XIQueryVersion(display_, &major, &minor) != Success) {
    inputOpcode_ = -1;
    return;
  }
  xwayland_ = IsXwayland(display_);
  // SDL selects XInput 2 events on the root window itself, and a selection replaces the one
  // before for the same device: add ours to what is there.
  const Window root = DefaultRootWindow(display_);
  unsigned char all[XIMaskLen(XI_LASTEVENT)] = {}, masters[XIMaskLen(XI_LASTEVENT)] = {};
  int count = 0;
  if (XIEventMask* selected = XIGetSelectedEvents(display_, root, &count)) {
    for (int i = 0; i < count; ++i) {
      unsigned char* into = selected[i].deviceid == XIAllDevices         ? all
                            : selected[i].deviceid == XIAllMasterDevices ? masters
                                                                         : nullptr;
      if (into)
        std::memcpy(
            into, selected[i].mask,
            std::min<std::size_t>(static_cast<std::size_t>(selected[i].mask_len), sizeof all));
    }
    XFree(selected);
  }
  XISetMask(all, XI_HierarchyChanged);
  XISetMask(masters, XI_RawMotion);
  XIEventMask masks[2] = {{XIAllDevices, static_cast<int>(sizeof all), all},
                          {XIAllMasterDevices, static_cast<int>(sizeof masters), masters}};
  XISelectEvents(display_, root, masks, 2);
  XFlush(display_);
}

void PointerDevices::NoteWarp(vcl::TPoint position) {
  if (!xwayland_) return;
  warpPending_ = true;
  warpTarget_ = position;
}

void PointerDevices::SeenAt(int x, int y) {
  if (!warpPending_ || (x == warpTarget_.X && y == warpTarget_.Y)) return;
  // Once: the report that shows the warp lost comes with the pointer's entry, and from then on a
  // warp lands. (Where the warp had landed, this takes back the first move, a few pixels.)
  warpPending_ = false;
  XWarpPointer(display_, None, DefaultRootWindow(display_), 0, 0, 0, 0, warpTarget_.X,
               warpTarget_.Y);
  XFlush(display_);
}

bool PointerDevices::See(const XEvent& event) {
  if (event.type == MotionNotify) {
    SeenAt(event.xmotion.x_root, event.xmotion.y_root);
    return false;
  }
  if (event.type == EnterNotify || event.type == LeaveNotify) {
    SeenAt(event.xcrossing.x_root, event.xcrossing.y_root);
    return false;
  }
  // SDL has read the data of an XInput 2 event by the time it hands the event on.
  const XGenericEventCookie& cookie = event.xcookie;
  if (event.type != GenericEvent || cookie.extension != inputOpcode_ || !cookie.data) return false;
  switch (cookie.evtype) {
    case XI_Motion: {
      const auto& motion = *static_cast<const XIDeviceEvent*>(cookie.data);
      SeenAt(static_cast<int>(motion.root_x), static_cast<int>(motion.root_y));
      const bool again = takeAgainOnMotion_;
      takeAgainOnMotion_ = false;
      return again;
    }
    case XI_RawMotion:
      warpPending_ = false;  // a device moves the pointer: the program's warp has had its turn
      return false;
    case XI_HierarchyChanged: {
      const auto& change = *static_cast<const XIHierarchyEvent*>(cookie.data);
      if (!(change.flags & (XISlaveAdded | XIDeviceEnabled | XISlaveAttached))) return false;
      // Xwayland adds the device when the compositor's seat gets a pointer, which enters the
      // window a moment later: the grab is taken again on both.
      takeAgainOnMotion_ = true;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace sdlbackend
