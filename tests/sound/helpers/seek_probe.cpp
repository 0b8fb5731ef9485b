// How soon a sound server plays data written over its queue from the read position: a playback
// stream kept full of silence, on which the floor's click is written with PA_SEEK_RELATIVE_ON_READ
// (or, to compare, appended with PA_SEEK_RELATIVE) at random moments.
//
//   seek_probe TLENGTH_MS MINREQ_MS early|adjust|plain read|append COUNT [SEED]
//
// early, adjust and plain choose the stream's flags (PA_STREAM_EARLY_REQUESTS,
// PA_STREAM_ADJUST_LATENCY, neither). Prints the granted buffering on stderr, then
// "<CLOCK_MONOTONIC ns> key" on stdout for each click just before it is written, in the form
// sound_check --keys reads, and "underflows N" on stderr at the end.
#include <pulse/pulseaudio.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Click.h"

namespace {

const std::vector<std::int16_t> g_click = FloorClick();
std::size_t g_clickAt = g_click.size();  // under the main loop's lock
int g_underflows = 0;

long long Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// Writes `bytes` of what comes next: the rest of the click, then silence.
void WriteNext(pa_stream* stream, std::size_t bytes, pa_seek_mode_t seek) {
  std::vector<std::int16_t> out(bytes / 2);
  for (auto& v : out) v = g_clickAt < g_click.size() ? g_click[g_clickAt++] : 0;
  pa_stream_write(stream, out.data(), out.size() * 2, nullptr, 0, seek);
}

void Write(pa_stream* stream, std::size_t bytes, void*) {
  WriteNext(stream, bytes, PA_SEEK_RELATIVE);
}

void Underflow(pa_stream*, void*) {
  ++g_underflows;
}

void Fail(const char* what) {
  std::fprintf(stderr, "seek_probe: %s\n", what);
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6 && argc != 7) {
    std::fprintf(stderr,
                 "usage: seek_probe TLENGTH_MS MINREQ_MS early|adjust|plain read|append COUNT "
                 "[SEED]\n");
    return 2;
  }
  const double tlengthMs = std::atof(argv[1]);
  const double minreqMs = std::atof(argv[2]);
  const std::string mode = argv[3];
  const bool onRead = std::string(argv[4]) == "read";
  const int count = std::atoi(argv[5]);
  std::mt19937 random(argc > 6 ? std::atoi(argv[6]) : 1);

  pa_threaded_mainloop* loop = pa_threaded_mainloop_new();
  pa_context* context = pa_context_new(pa_threaded_mainloop_get_api(loop), "kelpo-seek-probe");
  if (pa_context_connect(context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) Fail("no server");
  pa_threaded_mainloop_start(loop);
  pa_threaded_mainloop_lock(loop);
  while (pa_context_get_state(context) != PA_CONTEXT_READY) {
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) Fail("no server");
    pa_threaded_mainloop_unlock(loop);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    pa_threaded_mainloop_lock(loop);
  }
  const pa_sample_spec format{PA_SAMPLE_S16LE, 48000, 1};
  pa_stream* stream = pa_stream_new(context, "seek probe", &format, nullptr);
  pa_stream_set_write_callback(stream, &Write, nullptr);
  pa_stream_set_underflow_callback(stream, &Underflow, nullptr);
  pa_buffer_attr attr;
  attr.maxlength = static_cast<std::uint32_t>(-1);
  attr.tlength = static_cast<std::uint32_t>(
      pa_usec_to_bytes(static_cast<pa_usec_t>(tlengthMs * 1000), &format));
  attr.prebuf = static_cast<std::uint32_t>(-1);
  attr.minreq = static_cast<std::uint32_t>(
      pa_usec_to_bytes(static_cast<pa_usec_t>(minreqMs * 1000), &format));
  attr.fragsize = static_cast<std::uint32_t>(-1);
  int flags = PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_INTERPOLATE_TIMING;
  if (mode == "early") flags |= PA_STREAM_EARLY_REQUESTS;
  if (mode == "adjust") flags |= PA_STREAM_ADJUST_LATENCY;
  pa_stream_connect_playback(stream, nullptr, &attr, static_cast<pa_stream_flags_t>(flags), nullptr,
                             nullptr);
  while (pa_stream_get_state(stream) != PA_STREAM_READY) {
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) Fail("the stream failed");
    pa_threaded_mainloop_unlock(loop);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    pa_threaded_mainloop_lock(loop);
  }
  const pa_buffer_attr* granted = pa_stream_get_buffer_attr(stream);
  const std::uint32_t tlength = granted->tlength;
  std::fprintf(stderr, "seek_probe: tlength %u minreq %u prebuf %u bytes\n", granted->tlength,
               granted->minreq, granted->prebuf);
  pa_threaded_mainloop_unlock(loop);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  std::uniform_int_distribution<int> pause(300, 700);
  for (int i = 0; i < count; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
    pa_threaded_mainloop_lock(loop);
    if (i == 0) {
      pa_usec_t latency = 0;
      int negative = 0;
      if (pa_stream_get_latency(stream, &latency, &negative) == 0) {
        std::fprintf(stderr, "seek_probe: latency %.1f ms\n", latency / 1000.0);
      }
    }
    std::printf("%lld key\n", Now());
    g_clickAt = 0;
    if (onRead) {
      // The whole queue written again, so that nothing of what it held is left behind the click.
      WriteNext(stream, tlength, PA_SEEK_RELATIVE_ON_READ);
    } else {
      WriteNext(stream, pa_frame_size(&format) * 480, PA_SEEK_RELATIVE);
    }
    pa_threaded_mainloop_unlock(loop);
  }
  std::fflush(stdout);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  pa_threaded_mainloop_lock(loop);
  std::fprintf(stderr, "underflows %d\n", g_underflows);
  pa_threaded_mainloop_unlock(loop);
  pa_threaded_mainloop_stop(loop);
  return 0;
}
