// Small X11 requests the end-to-end tests need and no stock tool makes:
//
//   x11_probe close WINDOW   asks the window to close as a window manager does: a WM_PROTOCOLS
//                            client message with WM_DELETE_WINDOW (xdotool windowclose destroys
//                            the window instead)
//   x11_probe closed WINDOW  asks as close does, then waits up to 5 s for the window to be
//                            unmapped and prints the seconds from the request to the unmap, as
//                            this client saw them (no process start in between, unlike a close
//                            and a poll of mapped); fails with "still mapped" after 5 s
//   x11_probe focus WINDOW   gives WINDOW the keyboard focus; "none" takes it from every window
//   x11_probe cursor         prints "hidden" when the pointer's current shape has no visible
//                            pixel, else "visible"
//   x11_probe mapped WINDOW  prints "viewable" or "unmapped"
//   x11_probe keysym KEYCODE NAME
//                            puts keysym NAME alone on KEYCODE, so that xdotool types NAME with
//                            that physical key (for keysyms the default keymap lacks, xdotool
//                            borrows a keycode no keyboard has)
//   x11_probe numlock on|off locks or unlocks Num Lock
//   x11_probe kill WINDOW    closes the connection of the client that made WINDOW, as xkill does
//   x11_probe grab           takes the pointer grab as another program would, prints "grabbed"
//                            once it holds it, and holds it until it is ended
//   x11_probe trygrab [keyboard|pointer|both]
//                            tries to grab the keyboard and the pointer (both unless told), as a
//                            screen locker or a window manager's menu does; prints "keyboard N
//                            pointer N" (0 taken, 1 already grabbed by another client, -1 not
//                            tried), holds what it took until its standard input closes, then
//                            lets go and prints "released"
//   x11_probe clickable LEFT TOP WIDTH HEIGHT
//                            maps a window of another program there (override-redirect, so no
//                            window manager moves it), prints "ready" once it is viewable and
//                            "pressed X Y" at its first button press, then ends
//   x11_probe press KEYCODE  presses and releases the key with that X keycode, whatever keysym
//                            it has, through XTest
//   x11_probe window LEFT TOP WIDTH HEIGHT map|focus
//                            maps an ordinary window of another program there (a window manager
//                            places and focuses it as it likes), with "focus" also takes the
//                            keyboard focus for it (XSetInputFocus, reverting to its parent);
//                            prints "ready WINDOW" once it is mapped, "focused" whenever it gets
//                            the focus, "key KEYSYM" at each key press and "pressed X Y" at each
//                            button press; destroys the window and ends when its standard input
//                            closes
//   x11_probe screenshot     writes the root window's pixels on stdout as RGBA, 8 bits a channel,
//                            each channel scaled from the visual's width to the nearest 8-bit
//                            value (ImageMagick's import reads a 30-bit white as 254)
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

int CloseWindow(Display* display, Window window) {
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

int CloseAndTimeTheUnmap(Display* display, Window window) {
  XSelectInput(display, window, StructureNotifyMask);
  XSync(display, False);
  const auto asked = std::chrono::steady_clock::now();
  if (CloseWindow(display, window) != 0) return 1;
  const auto deadline = asked + std::chrono::seconds(5);
  for (;;) {
    while (XPending(display)) {
      XEvent e{};
      XNextEvent(display, &e);
      if ((e.type == UnmapNotify && e.xunmap.window == window) ||
          (e.type == DestroyNotify && e.xdestroywindow.window == window)) {
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - asked;
        std::printf("%.3f\n", took.count());
        return 0;
      }
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, static_cast<int>(left.count()));
  }
  std::fprintf(stderr, "x11_probe: still mapped 5 s after the close request\n");
  return 1;
}

int SetFocus(Display* display, const char* which) {
  const Window window = std::strcmp(which, "none") == 0 ? None : std::strtoul(which, nullptr, 0);
  XSetInputFocus(display, window, RevertToNone, CurrentTime);
  XSync(display, False);
  return 0;
}

int PrintCursor(Display* display) {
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

int PrintMapped(Display* display, Window window) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes)) return 1;
  std::printf("%s\n", attributes.map_state == IsViewable ? "viewable" : "unmapped");
  return 0;
}

int MapKeysym(Display* display, const char* keycode, const char* name) {
  KeySym keysym = XStringToKeysym(name);
  if (keysym == NoSymbol) {
    std::fprintf(stderr, "x11_probe: no keysym %s\n", name);
    return 1;
  }
  XChangeKeyboardMapping(display, static_cast<int>(std::strtol(keycode, nullptr, 0)), 1, &keysym,
                         1);
  XSync(display, False);
  return 0;
}

int NumLock(Display* display, const char* state) {
  const unsigned mask = XkbKeysymToModifiers(display, XK_Num_Lock);
  if (!mask) return 1;
  const bool on = std::strcmp(state, "on") == 0;
  XkbLockModifiers(display, XkbUseCoreKbd, mask, on ? mask : 0);
  XSync(display, False);
  return 0;
}

int KillClient(Display* display, Window window) {
  XKillClient(display, window);
  XSync(display, False);
  return 0;
}

int HoldGrab(Display* display) {
  if (XGrabPointer(display, DefaultRootWindow(display), False, 0, GrabModeAsync, GrabModeAsync,
                   None, None, CurrentTime) != GrabSuccess)
    return 1;
  XSync(display, False);
  std::printf("grabbed\n");
  std::fflush(stdout);
  for (;;) pause();
}

int TryGrab(Display* display, const char* what) {
  const Window root = DefaultRootWindow(display);
  const bool both = std::strcmp(what, "both") == 0;
  const int keyboard =
      both || std::strcmp(what, "keyboard") == 0
          ? XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime)
          : -1;
  const int pointer = both || std::strcmp(what, "pointer") == 0
                          ? XGrabPointer(display, root, False,
                                         ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                         GrabModeAsync, GrabModeAsync, None, None, CurrentTime)
                          : -1;
  std::printf("keyboard %d pointer %d\n", keyboard, pointer);
  std::fflush(stdout);
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  XUngrabPointer(display, CurrentTime);
  XUngrabKeyboard(display, CurrentTime);
  XSync(display, False);
  std::printf("released\n");
  std::fflush(stdout);
  return 0;
}

int Clickable(Display* display, int left, int top, int width, int height) {
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = WhitePixel(display, DefaultScreen(display));
  attributes.event_mask = ButtonPressMask | StructureNotifyMask;
  const Window window =
      XCreateWindow(display, DefaultRootWindow(display), left, top, static_cast<unsigned>(width),
                    static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                    CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
  XMapRaised(display, window);
  for (;;) {
    XEvent e;
    XNextEvent(display, &e);
    if (e.type == MapNotify) {
      std::printf("ready\n");
      std::fflush(stdout);
    } else if (e.type == ButtonPress) {
      std::printf("pressed %d %d\n", e.xbutton.x_root, e.xbutton.y_root);
      std::fflush(stdout);
      return 0;
    }
  }
}

int AnotherWindow(Display* display, int left, int top, int width, int height, bool focus) {
  XSetWindowAttributes attributes{};
  attributes.background_pixel = WhitePixel(display, DefaultScreen(display));
  attributes.event_mask = ButtonPressMask | KeyPressMask | FocusChangeMask | StructureNotifyMask;
  const Window window =
      XCreateWindow(display, DefaultRootWindow(display), left, top, static_cast<unsigned>(width),
                    static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                    CWBackPixel | CWEventMask, &attributes);
  XStoreName(display, window, "another program");
  // Where a window manager would otherwise place it elsewhere.
  XSizeHints hints{};
  hints.flags = USPosition | USSize;
  hints.x = left;
  hints.y = top;
  hints.width = width;
  hints.height = height;
  XSetWMNormalHints(display, window, &hints);
  XMapRaised(display, window);
  XFlush(display);
  pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  for (;;) {
    while (XPending(display)) {
      XEvent e;
      XNextEvent(display, &e);
      if (e.type == MapNotify && e.xmap.window == window) {
        if (focus) XSetInputFocus(display, window, RevertToParent, CurrentTime);
        std::printf("ready %lu\n", window);
      } else if (e.type == FocusIn && e.xfocus.detail != NotifyPointer) {
        std::printf("focused\n");
      } else if (e.type == KeyPress) {
        const KeySym keysym = XLookupKeysym(&e.xkey, 0);
        const char* name = XKeysymToString(keysym);
        std::printf("key %s\n", name ? name : "?");
      } else if (e.type == ButtonPress) {
        std::printf("pressed %d %d\n", e.xbutton.x_root, e.xbutton.y_root);
      }
      std::fflush(stdout);
    }
    if (poll(fds, 2, -1) < 0) return 1;
    char buffer[64];
    if ((fds[1].revents & (POLLIN | POLLHUP)) && read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
      break;
  }
  XDestroyWindow(display, window);
  XSync(display, False);
  return 0;
}

int Press(Display* display, const char* keycode) {
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
    std::fprintf(stderr, "x11_probe: the X server has no XTest\n");
    return 1;
  }
  const auto code = static_cast<unsigned>(std::strtoul(keycode, nullptr, 0));
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  XSync(display, False);
  return 0;
}

// A channel's value in the pixel, scaled to 0..255.
unsigned Channel8(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  const unsigned long top = mask >> std::countr_zero(mask);
  const unsigned long value = (pixel & mask) >> std::countr_zero(mask);
  return static_cast<unsigned>((value * 255 + top / 2) / top);
}

int Screenshot(Display* display) {
  const Window root = DefaultRootWindow(display);
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, root, &attributes) || !attributes.visual) return 1;
  XImage* image = XGetImage(display, root, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!image) return 1;
  const Visual* v = attributes.visual;
  std::vector<unsigned char> out;
  out.reserve(static_cast<std::size_t>(attributes.width) * attributes.height * 4);
  for (int y = 0; y < attributes.height; ++y) {
    for (int x = 0; x < attributes.width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      out.push_back(static_cast<unsigned char>(Channel8(p, v->red_mask)));
      out.push_back(static_cast<unsigned char>(Channel8(p, v->green_mask)));
      out.push_back(static_cast<unsigned char>(Channel8(p, v->blue_mask)));
      out.push_back(0xFF);
    }
  }
  XDestroyImage(image);
  return std::fwrite(out.data(), 1, out.size(), stdout) == out.size() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(
        stderr,
        "usage: x11_probe close|closed|focus|mapped|kill WINDOW | cursor | grab | keysym KEYCODE "
        "NAME "
        "| numlock on|off | trygrab [keyboard|pointer|both] | clickable LEFT TOP WIDTH HEIGHT | "
        "press KEYCODE | window LEFT TOP WIDTH HEIGHT map|focus | screenshot\n");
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
    status = PrintCursor(display);
  } else if (std::strcmp(command, "grab") == 0) {
    status = HoldGrab(display);
  } else if (argc == 3 && std::strcmp(command, "close") == 0) {
    status = CloseWindow(display, std::strtoul(argv[2], nullptr, 0));
  } else if (argc == 3 && std::strcmp(command, "closed") == 0) {
    status = CloseAndTimeTheUnmap(display, std::strtoul(argv[2], nullptr, 0));
  } else if (argc == 3 && std::strcmp(command, "focus") == 0) {
    status = SetFocus(display, argv[2]);
  } else if (argc == 3 && std::strcmp(command, "mapped") == 0) {
    status = PrintMapped(display, std::strtoul(argv[2], nullptr, 0));
  } else if (argc == 4 && std::strcmp(command, "keysym") == 0) {
    status = MapKeysym(display, argv[2], argv[3]);
  } else if (std::strcmp(command, "trygrab") == 0) {
    status = TryGrab(display, argc == 3 ? argv[2] : "both");
  } else if (argc == 6 && std::strcmp(command, "clickable") == 0) {
    status = Clickable(display, std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                       std::atoi(argv[5]));
  } else if (argc == 7 && std::strcmp(command, "window") == 0) {
    status = AnotherWindow(display, std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                           std::atoi(argv[5]), std::strcmp(argv[6], "focus") == 0);
  } else if (argc == 3 && std::strcmp(command, "press") == 0) {
    status = Press(display, argv[2]);
  } else if (argc == 3 && std::strcmp(command, "kill") == 0) {
    status = KillClient(display, std::strtoul(argv[2], nullptr, 0));
  } else if (std::strcmp(command, "screenshot") == 0) {
    status = Screenshot(display);
  } else if (argc == 3 && std::strcmp(command, "numlock") == 0) {
    status = NumLock(display, argv[2]);
  } else {
    std::fprintf(stderr, "x11_probe: unknown command %s\n", command);
  }
  XCloseDisplay(display);
  return status;
}
