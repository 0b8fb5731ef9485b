#include "platform/sdl/x11/SingleInstance.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

#include "platform/sdl/x11/XProperty.h"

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
  const std::vector<unsigned long> items =
      ReadProperty32(display, owner, XInternAtom(display, kWindowProperty, False), XA_WINDOW, 1);
  return items.size() == 1 ? static_cast<Window>(items[0]) : None;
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

void SingleInstance::Publish(unsigned long playWindow) {
  if (!display_) return;
  const Window window = playWindow;
  XChangeProperty(display_, owner_, XInternAtom(display_, kWindowProperty, False), XA_WINDOW, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&window), 1);
  XFlush(display_);
}

}  // namespace sdlbackend
