// Another client of the display holding a selection: takes the selection named on the command
// line, says "owned" once it has it, and keeps it until killed.
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SELECTION\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "%s: no X display\n", argv[0]);
    return 1;
  }
  const Atom selection = XInternAtom(display, argv[1], False);
  const Window window =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(display, selection, window, CurrentTime);
  if (XGetSelectionOwner(display, selection) != window) {
    std::fprintf(stderr, "%s: the selection was not taken\n", argv[0]);
    return 1;
  }
  std::printf("owned\n");
  std::fflush(stdout);
  for (;;) pause();
}
