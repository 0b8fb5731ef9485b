#include "platform/sdl/x11/SingleInstance.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/InstanceMessage.h"
#include "platform/posix/ThreadSignals.h"
#include "platform/sdl/x11/XProperty.h"
#include "platform/sdl/x11/XReplies.h"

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
  return OneWindow(
      ReadProperty32(display, owner, XInternAtom(display, kWindowProperty, False), XA_WINDOW, 1));
}

bool HasClientPids(Display* display) {
  int event = 0, error = 0, major = 0, minor = 0;
  return XResQueryExtension(display, &event, &error) && XResQueryVersion(display, &major, &minor) &&
         (major > 1 || (major == 1 && minor >= 2));
}

// The process of the client that made `resource`, as the X server knows it from the connection's
// peer credentials; nothing for a remote client or a resource that is gone.
std::optional<long> ClientPid(Display* display, XID resource) {
  XResClientIdSpec spec{resource, XRES_CLIENT_ID_PID_MASK};
  long count = 0;
  XResClientIdValue* values = nullptr;
  std::optional<long> pid;
  if (XResQueryClientIds(display, 1, &spec, &count, &values) == Success) {
    for (long i = 0; i < count && !pid; ++i) {
      const pid_t p = XResGetClientPid(&values[i]);
      if (p > 0) pid = p;
    }
  }
  if (values) XResClientIdsDestroy(count, values);
  return pid;
}

std::string Comm(const std::string& process) {
  std::ifstream in("/proc/" + process + "/comm");
  return posixinstance::ProgramName(
      std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

posixinstance::OwnerFacts FactsOf(Display* display, Window owner) {
  posixinstance::OwnerFacts facts;
  facts.OurUid = getuid();
  facts.OurProgram = Comm("self");
  facts.Pid = ClientPid(display, owner);
  if (facts.Pid) {
    struct stat s {};
    if (stat(("/proc/" + std::to_string(*facts.Pid)).c_str(), &s) == 0) facts.Uid = s.st_uid;
    facts.Program = Comm(std::to_string(*facts.Pid));
  }
  if (const Window window = PublishedWindow(display, owner); window != None) {
    facts.WindowPid = ClientPid(display, window);
  }
  return facts;
}

void BringForward(Display* display, Window owner) {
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
}

}  // namespace

std::unique_ptr<SingleInstance> SingleInstance::Claim() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return std::make_unique<SingleInstance>(nullptr, None, None);
  const Atom selection = XInternAtom(display, kSelection, False);
  const Window owner = XCreateWindow(display, DefaultRootWindow(display), -1, -1, 1, 1, 0, 0,
                                     InputOnly, CopyFromParent, 0, nullptr);
  // Without the X-Resource extension the owner cannot be checked, and is taken at its word.
  const bool checked = HasClientPids(display);
  XErrorHandler previous = XSetErrorHandler(&IgnoreError);
  // Looking and taking under a server grab: two starts at the same moment cannot both win.
  XGrabServer(display);
  const Window playing = XGetSelectionOwner(display, selection);
  const std::string fault =
      playing != None && checked ? posixinstance::OwnerFault(FactsOf(display, playing)) : "";
  if (playing == None || !fault.empty()) {
    XSetSelectionOwner(display, selection, owner, CurrentTime);
  }
  XUngrabServer(display);
  XSync(display, False);
  if (playing == None || !fault.empty()) {
    XSetErrorHandler(previous);
    if (!fault.empty()) {
      std::fprintf(stderr, "kelpo: %s was held by %s, not a playing toy; this start plays\n",
                   kSelection, fault.c_str());
    }
    return std::make_unique<SingleInstance>(display, selection, owner);
  }
  BringForward(display, playing);
  XSetErrorHandler(previous);
  XCloseDisplay(display);
  return nullptr;
}

SingleInstance::SingleInstance(Display* display, unsigned long selection, unsigned long owner)
    : display_(display), selection_(selection), owner_(owner) {
  if (!display_) return;
  stop_ = eventfd(0, EFD_CLOEXEC);
  if (stop_ >= 0) thread_ = std::thread([this] { Keep(); });
}

SingleInstance::~SingleInstance() {
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(stop_, &one, sizeof one);
    thread_.join();
  }
  if (stop_ >= 0) close(stop_);
  if (display_) XCloseDisplay(display_);
}

// The selection is only ours while we own it: a client that takes it (XSetSelectionOwner needs
// nothing but the atom) would let a later start play over this one. Its SelectionClear comes to
// this connection, which nothing else reads, and the selection is taken back at once.
void SingleInstance::Keep() {
  posixsignals::BlockTerminationSignalsOnThisThread();
  bool said = false;
  for (;;) {
    pollfd p[2] = {{ConnectionNumber(display_), POLLIN, 0}, {stop_, POLLIN, 0}};
    if (poll(p, 2, -1) < 0) continue;
    // A server gone is the main thread's to tell, on SDL's connection; read here, Xlib would end
    // the program from this thread too, and the line would come twice.
    if (p[1].revents || (p[0].revents & (POLLHUP | POLLERR))) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    while (XPending(display_) > 0) {
      XEvent e;
      XNextEvent(display_, &e);
      if (e.type != SelectionClear || e.xselectionclear.selection != selection_) continue;
      XSetSelectionOwner(display_, selection_, owner_, CurrentTime);
      XFlush(display_);
      if (!said) {
        std::fprintf(stderr, "kelpo: another program took %s from the playing toy; taken back\n",
                     kSelection);
        said = true;
      }
    }
  }
}

void SingleInstance::Publish(unsigned long playWindow) {
  if (!display_) return;
  const std::lock_guard<std::mutex> lock(mutex_);
  const Window window = playWindow;
  XChangeProperty(display_, owner_, XInternAtom(display_, kWindowProperty, False), XA_WINDOW, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&window), 1);
  XFlush(display_);
}

}  // namespace sdlbackend
