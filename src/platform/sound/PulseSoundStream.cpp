#include "platform/sound/PulseSoundStream.h"

#include <pulse/pulseaudio.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/posix/ThreadSignals.h"
#include "platform/sound/StreamStart.h"

namespace soundoutput {
namespace {

// What the server keeps queued, and how much it asks for at a time: the stream's thread may wake
// as late as the queue less one request (55 ms) under load before a sound has a gap, and wakes
// about 22 times a second. The depth costs no latency, since a new sound is written over it.
// With PA_STREAM_ADJUST_LATENCY the server sizes the sink's own buffer, which a new sound waits
// behind, as half of what is left after two requests: 5 ms. (PulseAudio 16, written to from its
// read position, drops the stream's queue from there and does not rewind the sink: its debug log
// shows no rewind. bench/seek_probe.py measures how soon such a write is heard.)
constexpr pa_usec_t kQueue = 100 * PA_USEC_PER_MSEC;
constexpr pa_usec_t kRequest = 45 * PA_USEC_PER_MSEC;
// While the server is away, how often to look whether it is back: a dead socket refuses at once,
// so a look costs nothing, and a child waits no longer than this for the next sound.
constexpr pa_usec_t kRetry = 100 * PA_USEC_PER_MSEC;

constexpr pa_sample_spec kFormat{PA_SAMPLE_S16NE, PulseSoundStream::kRate,
                                 PulseSoundStream::kChannels};

}  // namespace

struct PulseSoundStream::Loop {
  Loop(SoundPlayhead& p, AvailabilityReport r) : playhead(p), report(r) {}
  ~Loop();

  void Run();
  void Connect();
  void OpenStream();
  void Lost();
  void TearDown();
  void Append(std::size_t bytes);
  void WriteOverQueue();

  static void OnWake(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* self);
  static void OnRetry(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);
  static void OnContextState(pa_context* context, void* self);
  static void OnStreamState(pa_stream* stream, void* self);
  static void OnWrite(pa_stream* stream, std::size_t bytes, void* self);
  static void OnStarted(pa_stream* stream, void* self);

  SoundPlayhead& playhead;  // only this loop's thread touches it
  const AvailabilityReport report;
  pa_mainloop* mainloop = nullptr;
  pa_mainloop_api* api = nullptr;
  int wakeFd = -1;
  pa_io_event* wake = nullptr;
  std::atomic<bool> stopping{false};
  std::thread thread;

  // Owned by the loop's thread.
  pa_context* context = nullptr;
  pa_stream* stream = nullptr;
  pa_time_event* retry = nullptr;
  std::vector<std::uint8_t> buffer;
  bool played = false;   // the stream played once: a loss from then on is looked after
  bool running = false;  // this connection's stream has started playing
  bool lost = false;     // said to be gone, not yet back

  // The outcome of the first connection, for Open.
  StreamStart start;
};

PulseSoundStream::Loop::~Loop() {
  if (thread.joinable()) {
    stopping.store(true, std::memory_order_release);
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(wakeFd, &one, sizeof one);
    thread.join();
  }
  if (wake) api->io_free(wake);
  if (wakeFd >= 0) close(wakeFd);
  if (mainloop) pa_mainloop_free(mainloop);
}

void PulseSoundStream::Loop::Run() {
  // The main thread's wait is the one a close request has to interrupt.
  posixsignals::BlockTerminationSignalsOnThisThread();
  Connect();
  pa_mainloop_run(mainloop, nullptr);
  if (retry) api->time_free(retry);
  retry = nullptr;
  TearDown();
}

void PulseSoundStream::Loop::Connect() {
  context = pa_context_new(api, "kelpo");
  if (!context) return Lost();
  pa_context_set_state_callback(context, &Loop::OnContextState, this);
  // No server started on the program's behalf: the one the session runs, or none.
  if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) Lost();
}

void PulseSoundStream::Loop::OpenStream() {
  stream = pa_stream_new(context, "kelpo", &kFormat, nullptr);
  if (!stream) return Lost();
  pa_stream_set_state_callback(stream, &Loop::OnStreamState, this);
  pa_stream_set_write_callback(stream, &Loop::OnWrite, this);
  pa_stream_set_started_callback(stream, &Loop::OnStarted, this);
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<std::uint32_t>(-1);
  attr.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(kQueue, &kFormat));
  attr.prebuf = static_cast<std::uint32_t>(-1);
  attr.minreq = static_cast<std::uint32_t>(pa_usec_to_bytes(kRequest, &kFormat));
  attr.fragsize = static_cast<std::uint32_t>(-1);
  // No sink named: the server plays on its default and moves the stream when that changes.
  if (pa_stream_connect_playback(stream, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr,
                                 nullptr) < 0)
    Lost();
}

void PulseSoundStream::Loop::Lost() {
  if (retry) return;  // the stream and then its context: one loss
  if (!played) {
    // Never played: the service takes another way to the speakers.
    start.Settle(false);
    pa_mainloop_quit(mainloop, 0);
    return;
  }
  if (!lost) {
    lost = true;
    report(false);
  }
  // The old stream and context go at the next look, outside their own callbacks.
  timeval at{};
  pa_timeval_add(pa_gettimeofday(&at), kRetry);
  retry = api->time_new(api, &at, &Loop::OnRetry, this);
}

void PulseSoundStream::Loop::TearDown() {
  running = false;
  if (stream) {
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    pa_stream_set_started_callback(stream, nullptr, nullptr);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    stream = nullptr;
  }
  if (context) {
    pa_context_set_state_callback(context, nullptr, nullptr);
    if (PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) pa_context_disconnect(context);
    pa_context_unref(context);
    context = nullptr;
  }
}

void PulseSoundStream::Loop::Append(std::size_t bytes) {
  buffer.resize(std::max(buffer.size(), bytes));
  playhead.Fill(buffer.data(), bytes, 0);
  pa_stream_write(stream, buffer.data(), bytes, nullptr, 0, PA_SEEK_RELATIVE);
}

void PulseSoundStream::Loop::WriteOverQueue() {
  // A whole queue's length from the read position, so that nothing of the sound before is left
  // queued behind the new one. The server asks for the rest as the sink takes it.
  const std::size_t bytes = pa_stream_get_buffer_attr(stream)->tlength;
  buffer.resize(std::max(buffer.size(), bytes));
  playhead.Fill(buffer.data(), bytes, 0);
  pa_stream_write(stream, buffer.data(), bytes, nullptr, 0, PA_SEEK_RELATIVE_ON_READ);
}

void PulseSoundStream::Loop::OnWake(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t,
                                    void* userdata) {
  auto* self = static_cast<Loop*>(userdata);
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t got = read(fd, &count, sizeof count);
  if (self->stopping.load(std::memory_order_acquire)) {
    pa_mainloop_quit(self->mainloop, 0);
    return;
  }
  if (self->running && pa_stream_get_state(self->stream) == PA_STREAM_READY &&
      self->playhead.TakeRequest())
    self->WriteOverQueue();
}

void PulseSoundStream::Loop::OnRetry(pa_mainloop_api* api, pa_time_event* event,
                                     const struct timeval*, void* userdata) {
  auto* self = static_cast<Loop*>(userdata);
  api->time_free(event);
  self->retry = nullptr;
  self->TearDown();
  self->Connect();
}

void PulseSoundStream::Loop::OnContextState(pa_context* context, void* userdata) {
  auto* self = static_cast<Loop*>(userdata);
  switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
      self->OpenStream();
      break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
      self->Lost();
      break;
    default:
      break;
  }
}

void PulseSoundStream::Loop::OnStreamState(pa_stream* stream, void* userdata) {
  auto* self = static_cast<Loop*>(userdata);
  switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
      // Nothing from before is resumed: the next Play starts afresh. It is taken once the
      // stream has started playing (its silence): written over the queue of a stream the
      // server was still starting, the cat's voice was heard from a few samples in, in 2 runs
      // of 12.
      self->playhead.Reset();
      self->running = false;
      break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
      self->Lost();
      break;
    default:
      break;
  }
}

void PulseSoundStream::Loop::OnStarted(pa_stream*, void* userdata) {
  auto* self = static_cast<Loop*>(userdata);
  if (self->running) return;  // started again after an underrun
  self->running = true;
  if (!self->played) {
    self->played = true;
    self->start.Settle(true);
  } else if (self->lost) {
    self->lost = false;
    self->report(true);
  }
  if (self->playhead.TakeRequest()) self->WriteOverQueue();
}

void PulseSoundStream::Loop::OnWrite(pa_stream*, std::size_t bytes, void* userdata) {
  auto* self = static_cast<Loop*>(userdata);
  // A sound asked for while its preparation was not done yet starts here at the latest.
  if (self->running && self->playhead.TakeRequest()) {
    self->WriteOverQueue();
  } else {
    self->Append(bytes);
  }
}

std::unique_ptr<PulseSoundStream> PulseSoundStream::Open(SoundPlayhead& playhead,
                                                         AvailabilityReport report,
                                                         std::chrono::milliseconds limit,
                                                         const std::atomic<bool>& abandon) {
  auto loop = std::make_unique<Loop>(playhead, report);
  loop->mainloop = pa_mainloop_new();
  if (!loop->mainloop) return nullptr;
  loop->api = pa_mainloop_get_api(loop->mainloop);
  // Play's way to wake the loop: an eventfd write, no lock, whatever the loop is doing.
  loop->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (loop->wakeFd < 0) return nullptr;
  loop->wake =
      loop->api->io_new(loop->api, loop->wakeFd, PA_IO_EVENT_INPUT, &Loop::OnWake, loop.get());
  Loop* raw = loop.get();
  loop->thread = std::thread([raw] { raw->Run(); });
  if (!loop->start.WaitUntilPlaying(limit, abandon)) return nullptr;  // the loop ends its thread
  return std::unique_ptr<PulseSoundStream>(new PulseSoundStream(std::move(loop)));
}

PulseSoundStream::PulseSoundStream(std::unique_ptr<Loop> loop) : loop_(std::move(loop)) {}

PulseSoundStream::~PulseSoundStream() = default;

void PulseSoundStream::Wake() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(loop_->wakeFd, &one, sizeof one);
}

}  // namespace soundoutput
