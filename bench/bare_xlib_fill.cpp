// The floor the benchmark measures against: a bare Xlib program with one screen-sized window that
// the X server fills with a new colour for every key. The window's background is that colour too,
// so the server paints its first showing and any exposure by itself.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdlib>

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  const int screen = DefaultScreen(display);
  const int width = DisplayWidth(display, screen);
  const int height = DisplayHeight(display, screen);
  unsigned long colour = 0x800000;  // a 24-bit true-colour screen takes 0xRRGGBB as it is
  XSetWindowAttributes attributes{};
  attributes.background_pixel = colour;
  attributes.event_mask = KeyPressMask | StructureNotifyMask;
  const Window window =
      XCreateWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, CopyFromParent,
                    InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
  const long pid = getpid();
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
  GC gc = XCreateGC(display, window, 0, nullptr);
  XMapWindow(display, window);
  for (;;) {
    XEvent e;
    XNextEvent(display, &e);
    if (e.type == MapNotify) {
      XSetInputFocus(display, window, RevertToParent, CurrentTime);
    } else if (e.type == KeyPress) {
      colour = static_cast<unsigned long>(std::rand()) & 0xFFFFFF;
      XSetForeground(display, gc, colour);
      XFillRectangle(display, window, gc, 0, 0, width, height);
      XSetWindowBackground(display, window, colour);
      XFlush(display);
    }
  }
}
