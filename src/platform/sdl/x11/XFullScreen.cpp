#include "platform/sdl/x11/XFullScreen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <vector>

#include "platform/sdl/x11/XProperty.h"
#include "platform/sdl/x11/XReplies.h"

namespace sdlbackend {
namespace {

constexpr long kRemove = 0;
constexpr long kAdd = 1;
constexpr long kFromApplication = 1;  // the request's source, as the EWMH numbers them

}  // namespace

unsigned long XFullScreen::Intern(const char* name) {
  return XInternAtom(display_, name, False);
}

bool XFullScreen::ManagerSupportsFullScreen() {
  // A running EWMH window manager names its check window on the root and lists what it supports.
  const Window root = DefaultRootWindow(display_);
  if (ReadProperty32(display_, root, Intern("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW).empty())
    return false;
  const auto fullScreen = Intern("_NET_WM_STATE_FULLSCREEN");
  for (const unsigned long a : ReadProperty32(display_, root, Intern("_NET_SUPPORTED"), XA_ATOM))
    if (a == fullScreen) return true;
  return false;
}

void XFullScreen::LeaveSizeFree() {
  LeaveFree(PMinSize | PMaxSize);
}

void XFullScreen::LeaveFree(long flags) {
  XSizeHints* hints = XAllocSizeHints();
  long supplied = 0;
  if (!hints) return;
  if (XGetWMNormalHints(display_, window_, hints, &supplied) && (hints->flags & flags)) {
    hints->flags &= ~flags;
    XSetWMNormalHints(display_, window_, hints);
  }
  XFree(hints);
}

void XFullScreen::BeforeMap(bool fullScreen) {
  LeaveFree(PMinSize | PMaxSize | (monitor_ == kNoMonitor ? USPosition | PPosition : 0));
  if (!ManagerSupportsFullScreen()) return;
  // An unmapped window states its wishes in its own properties; the window manager reads them when
  // it takes the window over. SDL has written _NET_WM_STATE already: keep what it put there.
  const Atom state = Intern("_NET_WM_STATE");
  const Atom full = Intern("_NET_WM_STATE_FULLSCREEN");
  const std::vector<unsigned long> states =
      WithAtom(ReadProperty32(display_, window_, state, XA_ATOM), full, fullScreen);
  XChangeProperty(display_, window_, state, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(states.data()),
                  static_cast<int>(states.size()));
  if (monitor_ != kNoMonitor) {
    // Top, bottom, left and right edges all on the one monitor.
    const long monitors[4] = {monitor_, monitor_, monitor_, monitor_};
    XChangeProperty(display_, window_, Intern("_NET_WM_FULLSCREEN_MONITORS"), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(monitors), 4);
  }
  XFlush(display_);
}

void XFullScreen::Request(bool fullScreen) {
  if (!ManagerSupportsFullScreen()) return;
  // A mapped window asks the window manager with client messages to the root window.
  const auto send = [this](Atom type, long a, long b, long c, long d, long e) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window_;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = a;
    event.xclient.data.l[1] = b;
    event.xclient.data.l[2] = c;
    event.xclient.data.l[3] = d;
    event.xclient.data.l[4] = e;
    XSendEvent(display_, DefaultRootWindow(display_), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
  };
  if (fullScreen && monitor_ != kNoMonitor) {
    send(Intern("_NET_WM_FULLSCREEN_MONITORS"), monitor_, monitor_, monitor_, monitor_,
         kFromApplication);
  }
  send(Intern("_NET_WM_STATE"), fullScreen ? kAdd : kRemove,
       static_cast<long>(Intern("_NET_WM_STATE_FULLSCREEN")), 0, kFromApplication, 0);
  XFlush(display_);
}

}  // namespace sdlbackend
