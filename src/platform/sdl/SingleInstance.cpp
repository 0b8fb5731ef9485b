#include "platform/sdl/SingleInstance.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace sdlbackend {
namespace {

constexpr char kSelection[] = "_KELPO_PLAYING";
constexpr char kWindowProperty[] = "_KELPO_PLAY_WINDOW";

// The playing start's windows can go away between two requests (it may be ending): errors about
// them are expected and mean only that there is nothing to bring forward.
int IgnoreError(Display* /*display*/, XErrorEvent* /*error*/) {
  return 0;
}

Window PublishedWindow(Display* display, Window owner) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Window window = None;
  if (XGetWindowProperty(display, owner, XInternAtom(display, kWindowProperty, False), 0, 1, False,
                         XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
      data && type == XA_WINDOW && format == 32 && count == 1) {
    window = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
  }
  if (data) XFree(data);
  return window;
}

void BringForward(Display* display, Window owner) {
  XErrorHandler previous = XSetErrorHandler(&IgnoreError);
  const Window window = PublishedWindow(display, owner);
  XWindowAttributes attributes{};
  if (window != None && XGetWindowAttributes(display, window, &attributes) &&
      attributes.map_state == IsViewable) {
    XRaiseWindow(display, window);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    // A window manager takes the request to activate a window as a pager's (source 2), which
    // focus-stealing prevention lets through; without one nobody answers it.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2;
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &e);
  }
  XSync(display, False);
  XSetErrorHandler(previous);
}

}  // namespace

std::unique_ptr<SingleInstance> SingleInstance::Claim() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return std::make_unique<SingleInstance>(nullptr, None);
  const Atom selection = XInternAtom(display, kSelection, False);
  const Window owner = XCreateWindow(display, DefaultRootWindow(display), -1, -1, 1, 1, 0, 0,
                                     InputOnly, CopyFromParent, 0, nullptr);
  // Looking and taking under a server grab: two starts at the same moment cannot both win.
  XGrabServer(display);
  const Window playing = XGetSelectionOwner(display, selection);
  if (playing == None) XSetSelectionOwner(display, selection, owner, CurrentTime);
  XUngrabServer(display);
  XSync(display, False);
  if (playing == None) return std::make_unique<SingleInstance>(display, owner);
  BringForward(display, playing);
  XCloseDisplay(display);
  return nullptr;
}

SingleInstance::~SingleInstance() {
  if (display_) XCloseDisplay(display_);
}

void SingleInstance::Publish(SDL_Window* playWindow) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!display_ || !SDL_GetWindowWMInfo(playWindow, &info) || info.subsystem != SDL_SYSWM_X11)
    return;
  const Window window = info.info.x11.window;
  XChangeProperty(display_, owner_, XInternAtom(display_, kWindowProperty, False), XA_WINDOW, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&window), 1);
  XFlush(display_);
}

}  // namespace sdlbackend
