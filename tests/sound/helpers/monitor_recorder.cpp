// Records what a sound server plays on one sink, through the sink's monitor, with the time each
// piece arrived, CHUNK samples a read (240, 5 ms, unless told; the server's graph runs no longer a
// cycle than the recorder asks for, so a long chunk leaves PipeWire's graph at the long quantum it
// idles at):
//
//   monitor_recorder SOURCE RAW STAMPS [CHUNK]
//
// RAW gets the samples, signed 16-bit little-endian mono at 48 kHz (the sinks the tests make have
// that format, so nothing is converted); STAMPS gets one line per read, "<samples so far>
// <CLOCK_MONOTONIC ns>", taken as the read returns. A read never returns before its samples were
// played, so the smallest (stamp - samples / rate) over a run is the best estimate of when the
// recording's first sample was played. When the server goes away the recorder writes "break
// <samples so far>", and records again once the server is back. SIGTERM or SIGINT end it.
#include <pulse/error.h>
#include <pulse/simple.h>
#include <sys/prctl.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kChunk = 240;  // 5 ms: the resolution of the stamps, unless told

std::atomic<bool> g_stop{false};

void Stop(int) {
  g_stop = true;
}

long long Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: monitor_recorder SOURCE RAW STAMPS [CHUNK]\n");
    return 2;
  }
  const int chunk = argc == 5 ? std::atoi(argv[4]) : kChunk;
  if (chunk < 16 || chunk > kRate) {
    std::fprintf(stderr, "monitor_recorder: a chunk of %s samples is out of 16-%d\n", argv[4],
                 kRate);
    return 2;
  }
  // Never outlive the test or benchmark that started it.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  struct sigaction action {};
  action.sa_handler = &Stop;  // no SA_RESTART: a blocked read returns
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  std::FILE* raw = std::fopen(argv[2], "wb");
  std::FILE* stamps = std::fopen(argv[3], "w");
  if (!raw || !stamps) {
    std::fprintf(stderr, "monitor_recorder: cannot write %s or %s\n", argv[2], argv[3]);
    return 1;
  }
  const pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 1};
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<std::uint32_t>(-1);
  attr.fragsize = static_cast<std::uint32_t>(chunk * 2);
  long long samples = 0;
  bool connectedOnce = false;
  while (!g_stop) {
    int error = 0;
    pa_simple* s = pa_simple_new(nullptr, "kelpo-monitor-recorder", PA_STREAM_RECORD, argv[1],
                                 "monitor", &spec, nullptr, &attr, &error);
    if (!s) {
      // The server is away (restarting) or the sink not made yet: look again shortly.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    if (connectedOnce) std::fprintf(stamps, "break %lld\n", samples);
    connectedOnce = true;
    std::vector<std::int16_t> buffer(static_cast<std::size_t>(chunk));
    while (!g_stop) {
      if (pa_simple_read(s, buffer.data(), buffer.size() * 2, &error) < 0) break;
      const long long now = Now();
      std::fwrite(buffer.data(), buffer.size() * 2, 1, raw);
      samples += chunk;
      std::fprintf(stamps, "%lld %lld\n", samples, now);
      std::fflush(raw);
      std::fflush(stamps);
    }
    pa_simple_free(s);
  }
  std::fclose(raw);
  std::fclose(stamps);
  return 0;
}
