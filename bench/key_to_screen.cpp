// Measures, from outside the program, how long a key takes to reach the screen: it types a key
// through the XTEST extension and reads one screen pixel back until its colour changes. Also
// reports the CPU time the program spent per key.
//
//   key_to_screen PID KEYS     (DISPLAY names the X server the program runs on)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

unsigned long PixelAt(Display* display, Window root, int x, int y) {
  XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
  const unsigned long pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return pixel;
}

double CpuSeconds(long pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: key_to_screen PID KEYS\n");
    return 2;
  }
  const long pid = std::atol(argv[1]);
  const int keys = std::atoi(argv[2]);
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "key_to_screen: no display\n");
    return 1;
  }
  const Window root = DefaultRootWindow(display);
  const int width = DisplayWidth(display, DefaultScreen(display));
  const int height = DisplayHeight(display, DefaultScreen(display));
  const KeyCode key = XKeysymToKeycode(display, XK_a);
  using Clock = std::chrono::steady_clock;
  std::vector<double> latencies;
  const double cpuBefore = CpuSeconds(pid);
  for (int i = 0; i < keys; ++i) {
    // The far corner: the last pixel of the frame to be written.
    const unsigned long before = PixelAt(display, root, width - 1, height - 1);
    const auto start = Clock::now();
    XTestFakeKeyEvent(display, key, True, CurrentTime);
    XFlush(display);
    bool changed = false;
    while (Clock::now() - start < std::chrono::milliseconds(500)) {
      if (PixelAt(display, root, width - 1, height - 1) != before) {
        changed = true;
        break;
      }
    }
    const auto end = Clock::now();
    XTestFakeKeyEvent(display, key, False, CurrentTime);
    XFlush(display);
    // Two draws of the same colour are rare; a key that shows none is left out, not counted as
    // fast.
    if (changed)
      latencies.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  XSync(display, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const double cpuAfter = CpuSeconds(pid);
  if (latencies.empty()) {
    std::fprintf(stderr, "key_to_screen: the screen never changed\n");
    return 1;
  }
  std::sort(latencies.begin(), latencies.end());
  const auto at = [&](double q) {
    return latencies[static_cast<std::size_t>(q * (latencies.size() - 1))];
  };
  std::printf(
      "%dx%d keys %zu/%d key-to-screen ms: median %.2f p90 %.2f min %.2f max %.2f; "
      "program CPU per key %.2f ms\n",
      width, height, latencies.size(), keys, at(0.5), at(0.9), latencies.front(), latencies.back(),
      (cpuAfter - cpuBefore) * 1000.0 / keys);
  XCloseDisplay(display);
  return 0;
}
