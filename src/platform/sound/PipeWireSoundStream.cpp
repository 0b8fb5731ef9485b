#include "platform/sound/PipeWireSoundStream.h"

#include <pipewire/extensions/metadata.h>
#include <pipewire/pipewire.h>
#include <spa/debug/types.h>
#include <spa/param/audio/format-utils.h>
#include <spa/param/audio/raw-types.h>
#include <spa/pod/builder.h>
#include <spa/utils/json.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sound/StreamStart.h"

namespace soundoutput {
namespace {

// The graph's cycle the stream asks for: 256 frames (5.3 ms at 48 kHz), the quantum these sinks
// run at with a desktop's other streams. A key waits for the next cycle, then one cycle plays.
constexpr const char* kLatency = "256/48000";
constexpr std::uint32_t kLatencyFrames = 256;
constexpr std::uint32_t kCyclesToPlay = 3;
// The most frames one cycle may ask for: the graph idles at 2048 and allows up to 8192.
constexpr std::uint32_t kMostFrames = 8192;
constexpr std::uint32_t kMostChannels = SPA_AUDIO_MAX_CHANNELS;
// While the server is away, how often to look whether it is back: a missing socket refuses at
// once, so a look costs nothing, and a child waits no longer than this for the next sound.
constexpr std::uint64_t kRetryNs = 100 * SPA_NSEC_PER_MSEC;

// The channels of a node's "audio.position" ("FL,FR" or "[ FL FR ]"); none when a name is not a
// channel's.
std::vector<std::uint32_t> Positions(const char* text) {
  std::vector<std::uint32_t> positions;
  std::string name;
  for (const char* c = text;; ++c) {
    if (*c && !std::strchr(" ,[]", *c)) {
      name += *c;
      continue;
    }
    if (!name.empty()) {
      const std::uint32_t position =
          spa_debug_type_find_type_short(spa_type_audio_channel, name.c_str());
      if (position == SPA_ID_INVALID) return {};
      positions.push_back(position);
      name.clear();
    }
    if (!*c) return positions;
  }
}

void StartPipeWire() {
  static std::once_flag once;
  std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

}  // namespace

struct PipeWireSoundStream::Loop {
  Loop(SoundPlayhead& p, AvailabilityReport r) : playhead(p), report(r) {}
  ~Loop();

  void Connect();
  void LookAgain();
  void OpenStream();
  void Lost();
  void LookLater();
  void BindSink(std::uint32_t id);
  void TearDown();

  static void OnCoreError(void* self, std::uint32_t id, int seq, int res, const char* message);
  static void OnCoreDone(void* self, std::uint32_t id, int seq);
  static void OnGlobal(void* self, std::uint32_t id, std::uint32_t permissions, const char* type,
                       std::uint32_t version, const spa_dict* props);
  static void OnGlobalRemove(void* self, std::uint32_t id);
  static int OnMetadata(void* self, std::uint32_t subject, const char* key, const char* type,
                        const char* value);
  static void OnNodeInfo(void* self, const pw_node_info* info);
  static void OnStreamState(void* self, pw_stream_state old, pw_stream_state state,
                            const char* error);
  static void OnParamChanged(void* self, std::uint32_t id, const spa_pod* param);
  static void OnProcess(void* self);
  static int OnPlaying(spa_loop*, bool, std::uint32_t, const void*, std::size_t, void* self);
  static void OnRetry(void* self, std::uint64_t expirations);

  SoundPlayhead& playhead;  // only the data thread touches it
  const AvailabilityReport report;
  pw_thread_loop* thread = nullptr;
  pw_loop* loop = nullptr;
  pw_context* context = nullptr;
  spa_source* retry = nullptr;

  // Owned by the loop's thread (under its lock).
  pw_core* core = nullptr;
  spa_hook coreListener{};
  pw_stream* stream = nullptr;
  spa_hook streamListener{};
  // Before the stream: the default sink's channels, looked up in the registry (its "default"
  // metadata names the sink; the sink's node tells its channels). The stream offers exactly
  // those: left to choose, the graph offers two for a sink of unnamed channels, and its mixing of
  // two into eight leaves six silent.
  pw_registry* registry = nullptr;
  spa_hook registryListener{};
  pw_metadata* metadata = nullptr;
  spa_hook metadataListener{};
  pw_node* sinkNode = nullptr;
  spa_hook sinkNodeListener{};
  struct Sink {
    std::uint32_t id;
    std::string name;
  };
  std::vector<Sink> sinks;
  std::string defaultSink;
  std::vector<std::uint32_t> sinkPositions;
  // The channels the stream was opened with (none: left to the graph). A stream keeps its format
  // when the server moves it to another sink, which then mixes it into its own channels: a
  // stream of two the same, mixed into a mono sink, came out 3 dB louder and clipped. So it is
  // opened again when the default sink it follows has other channels (as when a restarted server
  // has only the session manager's stand-in sink of two at first, and the real sink comes after).
  std::vector<std::uint32_t> streamPositions;
  int lookup = -1;  // the sync the look-up waits for
  int stage = 0;
  bool played = false;  // the stream played once: a loss from then on is looked after
  bool lost = false;    // said to be gone, not yet back

  // The data thread's: the sound in mono, then copied into every channel.
  std::vector<std::uint8_t> mono = std::vector<std::uint8_t>(kMostFrames * 2);
  std::atomic<std::uint32_t> channels{1};  // of the format the graph took
  std::atomic<std::uint64_t> silent{0};    // a bit for each of its channels left silent
  // The cycles this connection's stream has been asked for, up to the one it counts as playing.
  std::uint32_t cycles = 0;

  // The outcome of the first connection, for Open.
  StreamStart start;
};

PipeWireSoundStream::Loop::~Loop() {
  if (thread) {
    pw_thread_loop_lock(thread);
    TearDown();
    if (retry) pw_loop_destroy_source(loop, retry);
    retry = nullptr;
    pw_thread_loop_unlock(thread);
    pw_thread_loop_stop(thread);
  }
  if (context) pw_context_destroy(context);
  if (thread) pw_thread_loop_destroy(thread);
}

void PipeWireSoundStream::Loop::Connect() {
  static const pw_core_events kCoreEvents = [] {
    pw_core_events events{};
    events.version = PW_VERSION_CORE_EVENTS;
    events.error = &Loop::OnCoreError;
    events.done = &Loop::OnCoreDone;
    return events;
  }();
  // A missing socket fails here at once; a server that accepts and never answers is found out
  // by the stream never being asked for data.
  core = pw_context_connect(context, nullptr, 0);
  if (!core) return Lost();
  pw_core_add_listener(core, &coreListener, &kCoreEvents, this);
  static const pw_registry_events kRegistryEvents = [] {
    pw_registry_events events{};
    events.version = PW_VERSION_REGISTRY_EVENTS;
    events.global = &Loop::OnGlobal;
    events.global_remove = &Loop::OnGlobalRemove;
    return events;
  }();
  registry = pw_core_get_registry(core, PW_VERSION_REGISTRY, 0);
  if (!registry) return OpenStream();
  pw_registry_add_listener(registry, &registryListener, &kRegistryEvents, this);
  // Every global (and then the metadata's values, and then the sink's info) has come once the
  // server answers a sync sent after the request.
  lookup = pw_core_sync(core, PW_ID_CORE, 0);
}

void PipeWireSoundStream::Loop::LookAgain() {
  ++stage;
  lookup = pw_core_sync(core, PW_ID_CORE, 0);
}

void PipeWireSoundStream::Loop::OnCoreDone(void* userdata, std::uint32_t id, int seq) {
  auto* self = static_cast<Loop*>(userdata);
  if (id != PW_ID_CORE || seq != self->lookup || self->stream) return;
  // Every global has come (stage 0), then the default metadata's values (1), then the sink's
  // info (2).
  if (self->stage == 0 && self->metadata) return self->LookAgain();
  if (self->stage <= 1 && !self->defaultSink.empty()) {
    for (const Sink& sink : self->sinks) {
      if (sink.name != self->defaultSink) continue;
      self->BindSink(sink.id);
      if (!self->sinkNode) break;
      self->stage = 1;
      return self->LookAgain();
    }
  }
  self->OpenStream();
}

void PipeWireSoundStream::Loop::BindSink(std::uint32_t id) {
  static const pw_node_events kNodeEvents = [] {
    pw_node_events events{};
    events.version = PW_VERSION_NODE_EVENTS;
    events.info = &Loop::OnNodeInfo;
    return events;
  }();
  if (sinkNode) {
    spa_hook_remove(&sinkNodeListener);
    pw_proxy_destroy(reinterpret_cast<pw_proxy*>(sinkNode));
  }
  sinkNode = static_cast<pw_node*>(
      pw_registry_bind(registry, id, PW_TYPE_INTERFACE_Node, PW_VERSION_NODE, 0));
  if (sinkNode) pw_node_add_listener(sinkNode, &sinkNodeListener, &kNodeEvents, this);
}

void PipeWireSoundStream::Loop::OnGlobal(void* userdata, std::uint32_t id,
                                         std::uint32_t /*permissions*/, const char* type,
                                         std::uint32_t /*version*/, const spa_dict* props) {
  auto* self = static_cast<Loop*>(userdata);
  if (!props) return;
  if (std::strcmp(type, PW_TYPE_INTERFACE_Node) == 0) {
    const char* mediaClass = spa_dict_lookup(props, PW_KEY_MEDIA_CLASS);
    const char* name = spa_dict_lookup(props, PW_KEY_NODE_NAME);
    if (mediaClass && name && std::strcmp(mediaClass, "Audio/Sink") == 0)
      self->sinks.push_back({id, name});
  } else if (std::strcmp(type, PW_TYPE_INTERFACE_Metadata) == 0 && !self->metadata) {
    const char* name = spa_dict_lookup(props, PW_KEY_METADATA_NAME);
    if (!name || std::strcmp(name, "default") != 0) return;
    static const pw_metadata_events kMetadataEvents = [] {
      pw_metadata_events events{};
      events.version = PW_VERSION_METADATA_EVENTS;
      events.property = &Loop::OnMetadata;
      return events;
    }();
    self->metadata = static_cast<pw_metadata*>(
        pw_registry_bind(self->registry, id, PW_TYPE_INTERFACE_Metadata, PW_VERSION_METADATA, 0));
    if (self->metadata)
      pw_metadata_add_listener(self->metadata, &self->metadataListener, &kMetadataEvents, self);
  }
}

void PipeWireSoundStream::Loop::OnGlobalRemove(void* userdata, std::uint32_t id) {
  auto& sinks = static_cast<Loop*>(userdata)->sinks;
  sinks.erase(
      std::remove_if(sinks.begin(), sinks.end(), [id](const Sink& s) { return s.id == id; }),
      sinks.end());
}

int PipeWireSoundStream::Loop::OnMetadata(void* userdata, std::uint32_t subject, const char* key,
                                          const char* /*type*/, const char* value) {
  auto* self = static_cast<Loop*>(userdata);
  if (subject != PW_ID_CORE || !key || !value || std::strcmp(key, "default.audio.sink") != 0)
    return 0;
  // { "name": "<node name>" }
  spa_json it[2];
  spa_json_init(&it[0], value, std::strlen(value));
  char field[64];
  char name[512];
  if (spa_json_enter_object(&it[0], &it[1]) <= 0) return 0;
  while (spa_json_get_string(&it[1], field, sizeof field) > 0) {
    if (std::strcmp(field, "name") == 0) {
      if (spa_json_get_string(&it[1], name, sizeof name) <= 0 || self->defaultSink == name)
        return 0;
      self->defaultSink = name;
      // Once the stream plays: the new default's channels, to open the stream again with them
      // where they differ from its own.
      if (!self->stream) return 0;
      for (const Sink& sink : self->sinks) {
        if (sink.name == self->defaultSink) self->BindSink(sink.id);
      }
      return 0;
    }
    const char* skipped;
    if (spa_json_next(&it[1], &skipped) <= 0) return 0;
  }
  return 0;
}

void PipeWireSoundStream::Loop::OnNodeInfo(void* userdata, const pw_node_info* info) {
  auto* self = static_cast<Loop*>(userdata);
  if (!info->props) return;
  const char* positions = spa_dict_lookup(info->props, SPA_KEY_AUDIO_POSITION);
  if (!positions) return;
  self->sinkPositions = Positions(positions);
  // Not a loss: nothing to say, and the sound goes on where it was once the stream is back.
  if (self->stream && !self->sinkPositions.empty() && self->sinkPositions != self->streamPositions)
    self->LookLater();
}

void PipeWireSoundStream::Loop::OpenStream() {
  static const pw_stream_events kStreamEvents = [] {
    pw_stream_events events{};
    events.version = PW_VERSION_STREAM_EVENTS;
    events.state_changed = &Loop::OnStreamState;
    events.param_changed = &Loop::OnParamChanged;
    events.process = &Loop::OnProcess;
    return events;
  }();
  pw_properties* props = pw_properties_new(
      PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback", PW_KEY_MEDIA_ROLE, "Game",
      PW_KEY_APP_NAME, "kelpo", PW_KEY_NODE_NAME, "kelpo", PW_KEY_NODE_LATENCY, kLatency, nullptr);
  stream = pw_stream_new(core, "kelpo", props);
  if (!stream) return Lost();
  cycles = 0;
  pw_stream_add_listener(stream, &streamListener, &kStreamEvents, this);

  // Signed 16-bit at 48 kHz, in the default sink's channels, each filled; where they are not
  // known, left to the graph.
  std::uint8_t storage[1024];
  spa_pod_builder builder = SPA_POD_BUILDER_INIT(storage, sizeof storage);
  spa_audio_info_raw info{};
  info.format = SPA_AUDIO_FORMAT_S16;
  info.rate = kRate;
  streamPositions.clear();
  if (!sinkPositions.empty() && sinkPositions.size() <= kMostChannels) {
    info.channels = static_cast<std::uint32_t>(sinkPositions.size());
    std::copy(sinkPositions.begin(), sinkPositions.end(), info.position);
    streamPositions = sinkPositions;
  }

  const spa_pod* params[] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
  const auto flags = static_cast<pw_stream_flags>(
      PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS);
  if (pw_stream_connect(stream, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, params, 1) < 0) Lost();
}

void PipeWireSoundStream::Loop::Lost() {
  if (!played) {
    // Never played: the service takes another way to the speakers.
    start.Settle(false);
    return;
  }
  if (!lost) {
    lost = true;
    report(false);
  }
  LookLater();
}

void PipeWireSoundStream::Loop::LookLater() {
  // The old stream and core go at the next look, outside their own callbacks.
  timespec at{0, static_cast<long>(kRetryNs)};
  pw_loop_update_timer(loop, retry, &at, nullptr, false);
}

void PipeWireSoundStream::Loop::TearDown() {
  if (sinkNode) {
    spa_hook_remove(&sinkNodeListener);
    pw_proxy_destroy(reinterpret_cast<pw_proxy*>(sinkNode));
    sinkNode = nullptr;
  }
  if (metadata) {
    spa_hook_remove(&metadataListener);
    pw_proxy_destroy(reinterpret_cast<pw_proxy*>(metadata));
    metadata = nullptr;
  }
  if (registry) {
    spa_hook_remove(&registryListener);
    pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry));
    registry = nullptr;
  }
  sinks.clear();
  defaultSink.clear();
  sinkPositions.clear();
  lookup = -1;
  stage = 0;
  if (stream) {
    spa_hook_remove(&streamListener);
    pw_stream_destroy(stream);
    stream = nullptr;
  }
  if (core) {
    spa_hook_remove(&coreListener);
    pw_core_disconnect(core);
    core = nullptr;
  }
}

void PipeWireSoundStream::Loop::OnCoreError(void* userdata, std::uint32_t id, int /*seq*/, int res,
                                            const char* /*message*/) {
  // The connection broken (the server gone) is an error of the core's own.
  if (id == PW_ID_CORE && res == -EPIPE) static_cast<Loop*>(userdata)->Lost();
}

void PipeWireSoundStream::Loop::OnStreamState(void* userdata, pw_stream_state /*old*/,
                                              pw_stream_state state, const char* /*error*/) {
  auto* self = static_cast<Loop*>(userdata);
  if (state == PW_STREAM_STATE_ERROR || state == PW_STREAM_STATE_UNCONNECTED) self->Lost();
}

void PipeWireSoundStream::Loop::OnParamChanged(void* userdata, std::uint32_t id,
                                               const spa_pod* param) {
  auto* self = static_cast<Loop*>(userdata);
  if (id != SPA_PARAM_Format || !param) return;
  spa_audio_info_raw info{};
  if (spa_format_audio_raw_parse(param, &info) < 0) return;
  // The low-frequency channel is left silent, as PulseAudio leaves it for a sound of one channel
  // (PipeWire would feed it the sound through its low-pass filter).
  const std::uint32_t channels = std::clamp<std::uint32_t>(info.channels, 1, kMostChannels);
  std::uint64_t silent = 0;
  for (std::uint32_t c = 0; c < channels; ++c) {
    if (info.position[c] == SPA_AUDIO_CHANNEL_LFE) silent |= std::uint64_t{1} << c;
  }
  if (silent == (channels == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << channels) - 1))
    silent = 0;  // a sink with nothing else
  self->silent.store(silent, std::memory_order_relaxed);
  self->channels.store(channels, std::memory_order_release);
}

void PipeWireSoundStream::Loop::OnProcess(void* userdata) {
  // On the data thread, once a cycle: no lock, no allocation, no call that may wait.
  auto* self = static_cast<Loop*>(userdata);
  pw_buffer* buffer = pw_stream_dequeue_buffer(self->stream);
  if (!buffer) return;
  spa_data& data = buffer->buffer->datas[0];
  if (!data.data) {
    pw_stream_queue_buffer(self->stream, buffer);
    return;
  }
  const std::uint32_t channels = self->channels.load(std::memory_order_acquire);
  const std::uint64_t silent = self->silent.load(std::memory_order_relaxed);
  const std::uint32_t stride = 2 * channels;
  std::uint32_t frames = std::min(data.maxsize / stride, kMostFrames);
  if (buffer->requested) frames = std::min<std::uint32_t>(frames, buffer->requested);
  self->playhead.TakeRequest();
  self->playhead.Fill(self->mono.data(), frames * 2, 0);
  auto* out = static_cast<std::uint8_t*>(data.data);
  for (std::uint32_t f = 0; f < frames; ++f) {
    for (std::uint32_t c = 0; c < channels; ++c) {
      std::uint8_t* sample = out + f * stride + c * 2;
      if (silent >> c & 1) {
        std::memset(sample, 0, 2);
      } else {
        std::memcpy(sample, &self->mono[f * 2], 2);
      }
    }
  }
  data.chunk->offset = 0;
  data.chunk->stride = static_cast<std::int32_t>(stride);
  data.chunk->size = frames * stride;
  pw_stream_queue_buffer(self->stream, buffer);
  // Playing once the graph runs at this stream's cycle: it joins at the 2048 frames it idles at,
  // and two such cycles (43 ms each) pass before it switches. A sound started in them would wait
  // for them. Where another stream holds a longer cycle, the third counts.
  if (self->cycles < kCyclesToPlay &&
      (++self->cycles == kCyclesToPlay || frames <= kLatencyFrames)) {
    self->cycles = kCyclesToPlay;
    // Said on the loop's thread.
    pw_loop_invoke(self->loop, &Loop::OnPlaying, 0, nullptr, 0, false, self);
  }
}

int PipeWireSoundStream::Loop::OnPlaying(spa_loop*, bool, std::uint32_t, const void*, std::size_t,
                                         void* userdata) {
  auto* self = static_cast<Loop*>(userdata);
  if (!self->played) {
    self->played = true;
    self->start.Settle(true);
  } else if (self->lost) {
    self->lost = false;
    self->report(true);
  }
  return 0;
}

void PipeWireSoundStream::Loop::OnRetry(void* userdata, std::uint64_t /*expirations*/) {
  auto* self = static_cast<Loop*>(userdata);
  self->TearDown();
  self->Connect();
}

std::unique_ptr<PipeWireSoundStream> PipeWireSoundStream::Open(SoundPlayhead& playhead,
                                                               AvailabilityReport report,
                                                               std::chrono::milliseconds limit,
                                                               const std::atomic<bool>& abandon) {
  StartPipeWire();
  auto loop = std::make_unique<Loop>(playhead, report);
  loop->thread = pw_thread_loop_new("kelpo-pipewire", nullptr);
  if (!loop->thread) return nullptr;
  loop->loop = pw_thread_loop_get_loop(loop->thread);
  // The client configuration that loads the real-time module: the data thread asks for
  // real-time priority (RTKit, or the process's own RLIMIT_RTPRIO) and keeps what it has when
  // refused.
  loop->context = pw_context_new(
      loop->loop, pw_properties_new(PW_KEY_CONFIG_NAME, "client-rt.conf", nullptr), 0);
  if (!loop->context) return nullptr;
  loop->retry = pw_loop_add_timer(loop->loop, &Loop::OnRetry, loop.get());
  {
    // The loop's threads, like the data thread the context started, keep the caller's signal
    // mask: the close request is the main thread's.
    pw_thread_loop_lock(loop->thread);
    const bool started = pw_thread_loop_start(loop->thread) == 0;
    if (started) loop->Connect();
    pw_thread_loop_unlock(loop->thread);
    if (!started) return nullptr;
  }
  if (!loop->start.WaitUntilPlaying(limit, abandon)) return nullptr;  // the loop ends its thread
  return std::unique_ptr<PipeWireSoundStream>(new PipeWireSoundStream(std::move(loop)));
}

PipeWireSoundStream::PipeWireSoundStream(std::unique_ptr<Loop> loop) : loop_(std::move(loop)) {}

PipeWireSoundStream::~PipeWireSoundStream() = default;

}  // namespace soundoutput
