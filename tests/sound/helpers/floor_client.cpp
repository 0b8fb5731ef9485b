// The floor the toy's key-to-sound time is measured against: a bare X window and a bare
// PulseAudio-protocol stream, asking the server for the smallest latency it grants, that starts a
// click in the next piece the server asks for after each key press.
//
//   floor_client [LATENCY_MS]     (default 1: the server grants what it can)
//
// Prints "ready" once the window has the focus and the stream plays, and "underflows N" as it
// ends (SIGTERM or SIGINT).
#include <X11/Xlib.h>
#include <poll.h>
#include <pulse/pulseaudio.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Click.h"

namespace {

// Set by the signal handler; the X loop in main checks it once per pass.
std::atomic<bool> g_stop{false};
// Set by the X loop on each key press and taken by Write on the mainloop thread with exchange, so
// each press is consumed once. Presses landing between two callbacks merge into one click.
std::atomic<bool> g_clickPending{false};
std::atomic<int> g_underflows{0};
const std::vector<std::int16_t> g_click = FloorClick();
// Starting at the click's length keeps the output silent until the first press. A new press
// restarts it at 0, even in the middle of a click.
std::size_t g_clickAt = g_click.size();  // only the stream's callback touches it

void Stop(int) {
  g_stop = true;
}

// Runs on the threaded mainloop's thread. begin_write may change bytes to the size of the buffer
// it hands out. At 2 bytes a mono frame, a pending click starts at the piece's first sample.
void Write(pa_stream* stream, std::size_t bytes, void*) {
  void* data = nullptr;
  if (pa_stream_begin_write(stream, &data, &bytes) < 0 || !data) return;
  auto* out = static_cast<std::int16_t*>(data);
  const std::size_t frames = bytes / 2;
  if (g_clickPending.exchange(false)) g_clickAt = 0;
  for (std::size_t i = 0; i < frames; ++i) {
    out[i] = g_clickAt < g_click.size() ? g_click[g_clickAt++] : 0;
  }
  pa_stream_write(stream, data, frames * 2, nullptr, 0, PA_SEEK_RELATIVE);
}

// Counted on the mainloop thread and printed as the client ends.
void Underflow(pa_stream*, void*) {
  ++g_underflows;
}

}  // namespace

int main(int argc, char** argv) {
  // With the default of 1 ms at 48 kHz mono 16-bit, tlength asks for 48 frames, or 96 bytes.
  // ADJUST_LATENCY lets the server raise that to what it can grant.
  const double latencyMs = argc > 1 ? std::atof(argv[1]) : 1.0;
  struct sigaction action {};
  action.sa_handler = &Stop;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);

  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "floor_client: cannot open the display\n");
    return 1;
  }
  const int screen = DefaultScreen(display);
  Window window =
      XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, DisplayWidth(display, screen),
                          DisplayHeight(display, screen), 0, 0, 0);
  XSelectInput(display, window, KeyPressMask | StructureNotifyMask);
  XMapWindow(display, window);
  // Focus can only go to a viewable window, so MapNotify, selected through StructureNotifyMask, is
  // awaited first.
  for (XEvent e;;) {
    XNextEvent(display, &e);
    if (e.type == MapNotify) break;
  }
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  // The focus request must reach the server before "ready" tells the injector to press keys.
  XSync(display, False);

  // Context and stream calls from this thread must hold the mainloop lock. Each wait below drops
  // the lock for 5 ms so the loop thread can advance the state.
  pa_threaded_mainloop* loop = pa_threaded_mainloop_new();
  pa_context* context = pa_context_new(pa_threaded_mainloop_get_api(loop), "kelpo-floor");
  if (pa_context_connect(context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
    std::fprintf(stderr, "floor_client: no sound server: %s\n",
                 pa_strerror(pa_context_errno(context)));
    return 1;
  }
  pa_threaded_mainloop_start(loop);
  pa_threaded_mainloop_lock(loop);
  while (pa_context_get_state(context) != PA_CONTEXT_READY) {
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) {
      std::fprintf(stderr, "floor_client: no sound server\n");
      return 1;
    }
    pa_threaded_mainloop_unlock(loop);
    poll(nullptr, 0, 5);
    pa_threaded_mainloop_lock(loop);
  }
  const pa_sample_spec spec{PA_SAMPLE_S16LE, 48000, 1};
  pa_stream* stream = pa_stream_new(context, "floor", &spec, nullptr);
  pa_stream_set_write_callback(stream, &Write, nullptr);
  pa_stream_set_underflow_callback(stream, &Underflow, nullptr);
  // Fields left at -1 keep the server's defaults, so only the target length is asked for.
  pa_buffer_attr attr;
  attr.maxlength = static_cast<std::uint32_t>(-1);
  attr.tlength =
      static_cast<std::uint32_t>(pa_usec_to_bytes(static_cast<pa_usec_t>(latencyMs * 1000), &spec));
  attr.prebuf = static_cast<std::uint32_t>(-1);
  attr.minreq = static_cast<std::uint32_t>(-1);
  attr.fragsize = static_cast<std::uint32_t>(-1);
  pa_stream_connect_playback(stream, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr);
  while (pa_stream_get_state(stream) != PA_STREAM_READY) {
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) {
      std::fprintf(stderr, "floor_client: the stream failed\n");
      return 1;
    }
    pa_threaded_mainloop_unlock(loop);
    poll(nullptr, 0, 5);
    pa_threaded_mainloop_lock(loop);
  }
  // These are the sizes the server actually set, which may differ from the request.
  const pa_buffer_attr* granted = pa_stream_get_buffer_attr(stream);
  std::fprintf(stderr, "floor_client: tlength %u minreq %u bytes\n", granted->tlength,
               granted->minreq);
  pa_threaded_mainloop_unlock(loop);
  std::printf("ready\n");
  std::fflush(stdout);

  // Pending events are drained before the poll, because Xlib may already hold queued events the
  // socket no longer signals. The 100 ms timeout bounds how long a stop signal goes unseen.
  pollfd x{ConnectionNumber(display), POLLIN, 0};
  while (!g_stop) {
    while (XPending(display)) {
      XEvent e;
      XNextEvent(display, &e);
      if (e.type == KeyPress) g_clickPending = true;
    }
    poll(&x, 1, 100);
  }
  std::printf("underflows %d\n", g_underflows.load());
  pa_threaded_mainloop_stop(loop);
  return 0;
}
