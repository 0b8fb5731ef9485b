// Small X11 requests the end-to-end tests need and no stock tool makes:
//
//   x11_probe close WINDOW   asks the window to close as a window manager does: a WM_PROTOCOLS
//                            client message with WM_DELETE_WINDOW (xdotool windowclose destroys
//                            the window instead)
//   x11_probe focus WINDOW   gives WINDOW the keyboard focus; "none" takes it from every window
//   x11_probe cursor         prints "hidden" when the pointer's current shape has no visible
//                            pixel, else "visible"
//   x11_probe mapped WINDOW  prints "viewable" or "unmapped"
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int Close(Display* display, Window window) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  const Status sent = XSendEvent(display, window, False, NoEventMask, &e);
  XSync(display, False);
  return sent ? 0 : 1;
}

int Focus(Display* display, const char* which) {
  const Window window = std::strcmp(which, "none") == 0 ? None : std::strtoul(which, nullptr, 0);
  XSetInputFocus(display, window, RevertToNone, CurrentTime);
  XSync(display, False);
  return 0;
}

int Cursor(Display* display) {
  int event = 0, error = 0;
  if (!XFixesQueryExtension(display, &event, &error)) {
    std::fprintf(stderr, "x11_probe: the X server has no XFixes\n");
    return 1;
  }
  XFixesCursorImage* image = XFixesGetCursorImage(display);
  if (!image) return 1;
  bool visible = false;
  const long count = static_cast<long>(image->width) * image->height;
  for (long i = 0; i < count && !visible; ++i) visible = (image->pixels[i] >> 24) != 0;
  XFree(image);
  std::printf("%s\n", visible ? "visible" : "hidden");
  return 0;
}

int Mapped(Display* display, Window window) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes)) return 1;
  std::printf("%s\n", attributes.map_state == IsViewable ? "viewable" : "unmapped");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: x11_probe close|focus|mapped WINDOW, x11_probe cursor\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "x11_probe: cannot open the display\n");
    return 1;
  }
  const char* command = argv[1];
  int status = 2;
  if (std::strcmp(command, "cursor") == 0) {
    status = Cursor(display);
  } else if (argc == 3 && std::strcmp(command, "close") == 0) {
    status = Close(display, std::strtoul(argv[2], nullptr, 0));
  } else if (argc == 3 && std::strcmp(command, "focus") == 0) {
    status = Focus(display, argv[2]);
  } else if (argc == 3 && std::strcmp(command, "mapped") == 0) {
    status = Mapped(display, std::strtoul(argv[2], nullptr, 0));
  } else {
    std::fprintf(stderr, "x11_probe: unknown command %s\n", command);
  }
  XCloseDisplay(display);
  return status;
}
