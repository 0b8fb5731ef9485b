// Measures a full-screen program from outside, through what the X server draws for it: it starts
// the program, watches the drawing on its window with the DAMAGE extension, and types keys through
// XTEST.
//
//   paint_probe [--keys N] [--storm N] [--settle SECONDS] [--server-pid PID] -- PROGRAM [ARGS...]
//
// A frame is complete once everything drawn on the window since the key (or since the start)
// covers the whole window. Prints one line of JSON:
//   first_frame_ms   from just before the fork to the first complete frame
//   latency_ms       each key's press to its complete repaint, one key at a time, 40 ms apart
//   cpu_per_key_ms   the program's CPU time (all threads) over a storm of keys, each sent as soon
//                    as the last one's repaint is complete, divided by their number
//   server_cpu_per_key_ms  the same for the X server, when its PID is given
//   rss_mib          the program's resident memory after settling, and after the storm
// The program is the one that owns the window (_NET_WM_PID), which under Wine is not the one
// started.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// CPU time of every thread of a process, in ns, from the scheduler's own accounting (the clock
// ticks of /proc/PID/stat are 10 ms, too coarse for a fraction of a millisecond per key).
double CpuNs(long pid) {
  double total = 0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (!dir) return 0;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
    double ns = 0;
    if (stat >> ns) total += ns;
  }
  closedir(dir);
  return total;
}

double StatusMib(long pid, const char* field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(status, line)) {
    if (line.rfind(prefix, 0) == 0) return std::atof(line.c_str() + prefix.size()) / 1024.0;
  }
  return 0;
}

int IgnoreErrors(Display*, XErrorEvent*) {
  // Windows come and go while they are watched (InputOnly ones take no damage object): ignored.
  return 0;
}

struct Watched {
  int width = 0;
  int height = 0;
  Region drawn = nullptr;
};

class Probe {
 public:
  explicit Probe(Display* display) : display_(display) {
    root_ = DefaultRootWindow(display_);
    screenW_ = DisplayWidth(display_, DefaultScreen(display_));
    screenH_ = DisplayHeight(display_, DefaultScreen(display_));
    int error = 0;
    if (!XDamageQueryExtension(display_, &damageEvent_, &error)) {
      std::fprintf(stderr, "paint_probe: the X server has no DAMAGE extension\n");
      std::exit(2);
    }
    XSetErrorHandler(IgnoreErrors);
    XSelectInput(display_, root_, SubstructureNotifyMask);
    XSync(display_, False);
  }

  // Handles events until `done` holds or `timeout` passes; false on timeout.
  template <typename Done>
  bool Pump(Clock::duration timeout, Done done) {
    const auto end = Clock::now() + timeout;
    while (!done()) {
      if (XPending(display_) == 0) {
        const auto left = end - Clock::now();
        if (left <= Clock::duration::zero()) return false;
        pollfd fd{ConnectionNumber(display_), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(std::max<double>(1, Ms(left))));
        continue;
      }
      XEvent e;
      XNextEvent(display_, &e);
      Handle(e);
    }
    return true;
  }

  // The first screen-sized window whose drawing covers it.
  bool Complete(Window w) const {
    const auto it = windows_.find(w);
    if (it == windows_.end() || !it->second.drawn) return false;
    const Watched& s = it->second;
    return s.width > 0 && s.height > 0 &&
           XRectInRegion(s.drawn, 0, 0, s.width, s.height) == RectangleIn;
  }
  Window CompleteScreenWindow() const {
    for (const auto& [w, s] : windows_)
      if (s.width == screenW_ && s.height == screenH_ && Complete(w)) return w;
    return 0;
  }
  void Forget(Window w) {
    auto it = windows_.find(w);
    if (it == windows_.end()) return;
    if (it->second.drawn) XDestroyRegion(it->second.drawn);
    it->second.drawn = XCreateRegion();
  }

  long OwnerPid(Window w) {
    const Atom atom = XInternAtom(display_, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(display_, w, atom, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data && count == 1 && format == 32)
      pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    return pid;
  }

  void Key(bool down) {
    static const KeyCode code = XKeysymToKeycode(display_, XK_a);
    XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
    XFlush(display_);
  }

 private:
  void Handle(const XEvent& e) {
    if (e.type == CreateNotify) {
      Watched& s = windows_[e.xcreatewindow.window];
      s.width = e.xcreatewindow.width;
      s.height = e.xcreatewindow.height;
      s.drawn = XCreateRegion();
      XDamageCreate(display_, e.xcreatewindow.window, XDamageReportRawRectangles);
      XFlush(display_);
    } else if (e.type == ConfigureNotify) {
      auto it = windows_.find(e.xconfigure.window);
      if (it != windows_.end()) {
        it->second.width = e.xconfigure.width;
        it->second.height = e.xconfigure.height;
      }
    } else if (e.type == damageEvent_ + XDamageNotify) {
      const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(e);
      auto it = windows_.find(d.drawable);
      if (it == windows_.end() || !it->second.drawn) return;
      XRectangle r = d.area;
      XUnionRectWithRegion(&r, it->second.drawn, it->second.drawn);
    }
  }

  Display* display_;
  Window root_;
  int screenW_ = 0;
  int screenH_ = 0;
  int damageEvent_ = 0;
  std::map<Window, Watched> windows_;
};

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

}  // namespace

int main(int argc, char** argv) {
  int keys = 100;
  int storm = 300;
  double settle = 1.0;
  long serverPid = 0;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (i + 1 >= argc) break;
    if (a == "--keys")
      keys = std::atoi(argv[++i]);
    else if (a == "--storm")
      storm = std::atoi(argv[++i]);
    else if (a == "--settle")
      settle = std::atof(argv[++i]);
    else if (a == "--server-pid")
      serverPid = std::atol(argv[++i]);
    else
      break;
  }
  if (i >= argc) {
    std::fprintf(stderr,
                 "usage: paint_probe [--keys N] [--storm N] [--settle S] [--server-pid PID] -- "
                 "PROGRAM [ARGS...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "paint_probe: no display\n");
    return 2;
  }
  Probe probe(display);

  const auto start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    execvp(argv[i], argv + i);
    std::perror("paint_probe: exec");
    _exit(127);
  }
  auto stop = [&] {
    kill(-child, SIGKILL);
    waitpid(child, nullptr, 0);
  };
  Window window = 0;
  if (!probe.Pump(std::chrono::seconds(60),
                  [&] { return (window = probe.CompleteScreenWindow()); })) {
    std::fprintf(stderr, "paint_probe: no complete first frame within 60 s\n");
    stop();
    return 1;
  }
  const double firstFrame = Ms(Clock::now() - start);
  long pid = probe.OwnerPid(window);
  if (pid <= 0) pid = child;

  // Let the program finish its start (sounds are prepared on a thread of their own).
  probe.Pump(std::chrono::milliseconds(static_cast<int>(settle * 1000)), [] { return false; });
  const double rssSettled = StatusMib(pid, "VmRSS");

  std::vector<double> latencies;
  int missed = 0;
  for (int k = 0; k < keys; ++k) {
    probe.Forget(window);
    const auto t0 = Clock::now();
    probe.Key(true);
    if (probe.Pump(std::chrono::seconds(2), [&] { return probe.Complete(window); })) {
      latencies.push_back(Ms(Clock::now() - t0));
    } else {
      ++missed;
    }
    probe.Key(false);
    probe.Pump(std::chrono::milliseconds(40), [] { return false; });
  }

  const double cpuBefore = CpuNs(pid);
  const double serverBefore = serverPid ? CpuNs(serverPid) : 0;
  int stormMissed = 0;
  const auto stormStart = Clock::now();
  for (int k = 0; k < storm; ++k) {
    probe.Forget(window);
    probe.Key(true);
    if (!probe.Pump(std::chrono::seconds(1), [&] { return probe.Complete(window); })) ++stormMissed;
    probe.Key(false);
  }
  const double stormMs = Ms(Clock::now() - stormStart);
  probe.Pump(std::chrono::milliseconds(200), [] { return false; });
  const double cpuAfter = CpuNs(pid);
  const double serverAfter = serverPid ? CpuNs(serverPid) : 0;
  const double rssAfter = StatusMib(pid, "VmRSS");
  const double hwm = StatusMib(pid, "VmHWM");
  stop();

  std::ostringstream list;
  for (std::size_t k = 0; k < latencies.size(); ++k) list << (k ? "," : "") << latencies[k];
  std::printf(
      "{\"first_frame_ms\": %.2f, \"p50_ms\": %.3f, \"p95_ms\": %.3f, \"keys\": %zu, "
      "\"missed\": %d, \"cpu_per_key_ms\": %.4f, \"server_cpu_per_key_ms\": %.4f, "
      "\"storm_keys\": %d, \"storm_missed\": %d, \"storm_ms\": %.1f, \"rss_mib\": %.2f, "
      "\"rss_after_storm_mib\": %.2f, \"hwm_mib\": %.2f, \"pid\": %ld, \"latency_ms\": [%s]}\n",
      firstFrame, Quantile(latencies, 0.5), Quantile(latencies, 0.95), latencies.size(), missed,
      storm ? (cpuAfter - cpuBefore) / 1e6 / storm : 0.0,
      storm && serverPid ? (serverAfter - serverBefore) / 1e6 / storm : 0.0, storm, stormMissed,
      stormMs, rssSettled, rssAfter, hwm, pid, list.str().c_str());
  XCloseDisplay(display);
  return 0;
}
