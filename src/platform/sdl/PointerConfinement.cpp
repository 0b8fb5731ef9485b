#include "platform/sdl/PointerConfinement.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cstring>

namespace sdlbackend {
namespace {

// Xwayland names its RandR outputs XWAYLAND0, XWAYLAND1, ...; no other server does.
bool IsXwayland(Display* display) {
  int event = 0, error = 0;
  if (!XRRQueryExtension(display, &event, &error)) return false;
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
  if (!resources) return false;
  bool found = false;
  for (int i = 0; i < resources->noutput && !found; ++i) {
    if (XRROutputInfo* output = XRRGetOutputInfo(display, resources, resources->outputs[i])) {
      found = std::strncmp(output->name, "XWAYLAND", 8) == 0;
      XRRFreeOutputInfo(output);
    }
  }
  XRRFreeScreenResources(resources);
  return found;
}

}  // namespace

std::unique_ptr<PointerConfinement> PointerConfinement::ForWindow(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  // SDL's own connection: the grab belongs to the client whose window takes the events.
  return std::make_unique<PointerConfinement>(info.info.x11.display);
}

PointerConfinement::~PointerConfinement() {
  SDL_EventFilter filter = nullptr;
  void* data = nullptr;
  if (filtering_ && SDL_GetEventFilter(&filter, &data) && filter == &Filter && data == this)
    SDL_SetEventFilter(nextFilter_, nextFilterData_);
  Release();
  if (window_) XDestroyWindow(display_, window_);
  XFlush(display_);
}

bool PointerConfinement::Confine(const vcl::TRect& area) {
  area_ = area;
  const Window root = DefaultRootWindow(display_);
  const auto width = static_cast<unsigned>(area.Width());
  const auto height = static_cast<unsigned>(area.Height());
  if (!window_) {
    // InputOnly: it draws nothing. Override-redirect: a window manager leaves it where it is.
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    window_ = XCreateWindow(display_, root, area.Left, area.Top, width, height, 0, 0, InputOnly,
                            CopyFromParent, CWOverrideRedirect, &attributes);
  } else {
    XMoveResizeWindow(display_, window_, area.Left, area.Top, width, height);
  }
  // confine_to needs a viewable window, but the X server confines to its shape whatever lies over
  // it. At the bottom of the stack it never takes an event or a crossing from the play window.
  XMapWindow(display_, window_);
  XLowerWindow(display_, window_);

  // The grab window is the root: it is always viewable, even before the play window is shown or
  // after it is hidden. With owner_events the events of SDL's own windows reach them as usual,
  // and the pointer shape stays the one of the window under the pointer (the hidden one over the
  // play window); events for other programs' windows are dropped while the grab lasts.
  const int status = XGrabPointer(display_, root, True, 0, GrabModeAsync, GrabModeAsync, window_,
                                  None, CurrentTime);
  active_ = status == GrabSuccess;
  if (!active_) XUnmapWindow(display_, window_);
  XSync(display_, False);
  return active_;
}

bool PointerConfinement::ReportsRelease(const SDL_Event& event) {
  if (event.type != SDL_SYSWMEVENT || event.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& e = event.syswm.msg->msg.x11.event;
  return (e.type == EnterNotify || e.type == LeaveNotify) && e.xcrossing.mode == NotifyUngrab;
}

void PointerConfinement::WatchDevices() {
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
        std::memcpy(into, selected[i].mask,
                    std::min<std::size_t>(selected[i].mask_len, sizeof all));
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

void PointerConfinement::NoteWarp(int x, int y) {
  if (!xwayland_) return;
  warpPending_ = true;
  warpX_ = x;
  warpY_ = y;
}

void PointerConfinement::SeenAt(int x, int y) {
  if (!warpPending_ || (x == warpX_ && y == warpY_)) return;
  // Once: the report that shows the warp lost is the one that comes with the pointer's entry,
  // from then on a warp lands.
  warpPending_ = false;
  XWarpPointer(display_, None, DefaultRootWindow(display_), 0, 0, 0, 0, warpX_, warpY_);
  XFlush(display_);
}

void PointerConfinement::TakeAgain() {
  if (!active_) return;
  XUngrabPointer(display_, CurrentTime);
  active_ = false;
  Confine(area_);
}

void PointerConfinement::HandleDeviceEvent(const void* data) {
  const auto& cookie = *static_cast<const XGenericEventCookie*>(data);
  if (cookie.extension != inputOpcode_ || !cookie.data) return;
  if (cookie.evtype == XI_Motion) {
    const auto& motion = *static_cast<const XIDeviceEvent*>(cookie.data);
    SeenAt(static_cast<int>(motion.root_x), static_cast<int>(motion.root_y));
    if (takeAgainOnMotion_) {
      takeAgainOnMotion_ = false;
      TakeAgain();
    }
  } else if (cookie.evtype == XI_RawMotion) {
    warpPending_ = false;  // a device moves the pointer: the program's warp has had its turn
  } else if (cookie.evtype == XI_HierarchyChanged) {
    const auto& change = *static_cast<const XIHierarchyEvent*>(cookie.data);
    if (change.flags & (XISlaveAdded | XIDeviceEnabled | XISlaveAttached)) {
      // Xwayland adds the device when the compositor's seat gets a pointer, and that pointer
      // enters the window a moment later: take the grab again on both.
      TakeAgain();
      takeAgainOnMotion_ = true;
    }
  }
}

void PointerConfinement::QueueReleaseReports() {
  WatchDevices();
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  if (!SDL_GetEventFilter(&nextFilter_, &nextFilterData_)) nextFilter_ = nullptr;
  SDL_SetEventFilter(&Filter, this);
  filtering_ = true;
}

int PointerConfinement::Filter(void* self, SDL_Event* event) {
  auto* me = static_cast<PointerConfinement*>(self);
  const auto next = [&] {
    return me->nextFilter_ ? me->nextFilter_(me->nextFilterData_, event) : 1;
  };
  if (event->type != SDL_SYSWMEVENT) return next();
  const XEvent& x = event->syswm.msg->msg.x11.event;
  if (x.type == GenericEvent) {
    me->HandleDeviceEvent(&x.xcookie);
  } else if (x.type == MotionNotify) {
    me->SeenAt(x.xmotion.x_root, x.xmotion.y_root);
  } else if (x.type == EnterNotify || x.type == LeaveNotify) {
    me->SeenAt(x.xcrossing.x_root, x.xcrossing.y_root);
  }
  if (ReportsRelease(*event)) {
    next();
    return 1;
  }
  // Other X events stay out of the queue unless the next filter wants them there.
  return me->nextFilter_ ? next() : 0;
}

void PointerConfinement::Release() {
  if (!window_) return;
  if (active_) XUngrabPointer(display_, CurrentTime);
  active_ = false;
  XUnmapWindow(display_, window_);
  XSync(display_, False);
}

}  // namespace sdlbackend
