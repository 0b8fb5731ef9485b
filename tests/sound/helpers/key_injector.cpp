// Presses letter keys through XTEST at a child's pace and says when each went in:
//
//   key_injector COUNT MIN_MS MAX_MS [SEED]
//
// Waits a random time between MIN_MS and MAX_MS before each press, then prints
// "<CLOCK_MONOTONIC ns> <key>" taken just before the press was sent; the release follows 40 ms
// later. The keys go to whatever window has the focus on $DISPLAY.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <thread>

namespace {

long long Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: key_injector COUNT MIN_MS MAX_MS [SEED]\n");
    return 2;
  }
  const int count = std::atoi(argv[1]);
  const int least = std::atoi(argv[2]);
  const int most = std::atoi(argv[3]);
  if (count < 0 || least < 50 || most < least) {
    std::fprintf(stderr, "key_injector: COUNT >= 0 and 50 <= MIN_MS <= MAX_MS\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "key_injector: cannot open the display\n");
    return 1;
  }
  int event, error, major, minor;
  if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
    std::fprintf(stderr, "key_injector: the X server has no XTEST\n");
    return 1;
  }
  std::mt19937 random(argc == 5 ? static_cast<unsigned>(std::atoi(argv[4])) : 1u);
  std::uniform_int_distribution<int> pause(least, most);
  std::uniform_int_distribution<int> letter(0, 25);
  for (int i = 0; i < count; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
    const KeySym sym = XK_a + letter(random);
    const KeyCode code = XKeysymToKeycode(display, sym);
    const long long sent = Now();
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XSync(display, False);
    std::printf("%lld %s\n", sent, XKeysymToString(sym));
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
  }
  XCloseDisplay(display);
  return 0;
}
