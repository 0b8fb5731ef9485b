#include "platform/sound/SdlSoundService.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

#include "media/Resources.h"
#include "media/SoundDecoder.h"
#include "media/WaveFile.h"
#include "platform/posix/ThreadSignals.h"
#include "platform/sound/PipeWireSoundStream.h"
#include "platform/sound/PulseSoundStream.h"
#include "platform/sound/SoundConversion.h"
#include "platform/sound/SoundPlayhead.h"
#include "platform/sound/SoundServerProbe.h"

namespace soundoutput {
namespace {

constexpr int kDeviceRate = 48000;
constexpr const char* kFirstSound = "IDR_WAVE_GATO";  // the cat greets the child at the start
// While the device is lost, how often to look whether its server is back: a dead socket refuses
// at once, so a look costs nothing, and a child waits no longer than this for the next sound.
constexpr auto kReopenInterval = std::chrono::milliseconds(100);
// How long the program's own stream may take to connect before SDL's device is tried instead.
constexpr auto kStreamConnectLimit = std::chrono::seconds(5);

void IgnoreAlsaMessage(const char* /*file*/, int /*line*/, const char* /*function*/, int /*err*/,
                       const char* /*format*/, ...) {}

// Without a sound card, libasound (which SDL loads for its ALSA driver) prints eight lines of its
// own on stderr while the device fails to open; the program says it in one line itself. Its
// handler is set through the copy SDL loaded, if it did.
void QuietAlsaMessages() {
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
    set(&IgnoreAlsaMessage);
  dlclose(alsa);  // the reference NOLOAD took; SDL keeps its own
}

// Frames per callback. SDL's PulseAudio driver fills one buffer ahead of the server's request and
// asks the server for a latency of one buffer, so the buffer counts twice in key to sound.
// pipewire-pulse keeps a queue of its own of at least 768 frames whatever a client asks, so there
// a small buffer costs no safety: 128 frames play as close to the bare floor as SDL allows.
// PulseAudio queues what the client asks: measured with both cores busy (bench/key_to_sound.py),
// 256 frames and less leave gaps in most sounds, 512 the fewest. KELPO_SOUND_FRAMES overrides the
// choice, for measuring other sizes.
Uint16 FramesFor(SoundServer server) {
  if (const char* asked = std::getenv("KELPO_SOUND_FRAMES")) {
    const int frames = std::atoi(asked);
    if (frames >= 64 && frames <= 8192) return static_cast<Uint16>(frames);
  }
  switch (server) {
    case SoundServer::PipeWire:
      return 128;
    case SoundServer::PulseAudio:
      return 512;
    case SoundServer::Unknown:
      break;
  }
  return 512;  // ALSA, or a server elsewhere: about 10 ms
}

enum class OutputKind { PipeWire, Pulse, Sdl };

// The one choice of output. On PipeWire, the program's own PipeWire stream: the graph asks it for
// each cycle on a real-time thread, where SDL's device, pushing through pipewire-pulse (whose
// protocol thread is not real-time), left gaps in a third of the sounds with every core busy
// (bench/key_to_sound.py), also with SDL's thread made real-time. On a PulseAudio server, the
// program's own libpulse stream, where it played every sound whole with both cores loaded at the
// bare floor client's key-to-sound time, against 13 ms for SDL's driver. SDL's device everywhere
// else: with no server (ALSA, or SDL's dummy driver), and on a driver asked for with
// SDL_AUDIODRIVER (the tests' disk driver among them). Each of the program's own streams that
// does not start gives way to SDL's device. KELPO_SOUND_OUTPUT=pipewire, pulse or sdl overrides
// the choice, for measuring.
OutputKind ChooseOutput() {
  if (const char* asked = std::getenv("KELPO_SOUND_OUTPUT"); asked && *asked) {
    if (std::strcmp(asked, "pipewire") == 0) return OutputKind::PipeWire;
    if (std::strcmp(asked, "pulse") == 0) return OutputKind::Pulse;
    return OutputKind::Sdl;
  }
  if (const char* driver = std::getenv("SDL_AUDIODRIVER"); driver && *driver &&
                                                           std::strcmp(driver, "pulseaudio") != 0 &&
                                                           std::strcmp(driver, "pipewire") != 0)
    return OutputKind::Sdl;
  switch (FindSoundServer()) {
    case SoundServer::PipeWire:
      return OutputKind::PipeWire;
    case SoundServer::PulseAudio:
      return OutputKind::Pulse;
    case SoundServer::Unknown:
      break;
  }
  return OutputKind::Sdl;
}

void SaySoundAvailable(bool available) {
  if (available) {
    std::fprintf(stderr, "kelpo: the sound device is back\n");
  } else {
    std::fprintf(stderr,
                 "kelpo: the sound device is gone; the toy plays on in silence until it is back\n");
  }
}

bool SameFormat(const SDL_AudioSpec& a, const SDL_AudioSpec& b) {
  return a.format == b.format && a.channels == b.channels && a.freq == b.freq;
}

std::size_t IndexOf(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kProgramSounds); ++i) {
    if (name == kProgramSounds[i]) return i;
  }
  return std::size(kProgramSounds);
}

}  // namespace

struct SdlSoundService::Output {
  static constexpr std::size_t kSounds = std::size(kProgramSounds);

  void Run();
  bool OpenStream(OutputKind kind);
  void PrepareAll();
  bool StartAudio();
  bool OpenDevice(bool reopening);
  void Prepare(std::size_t index);
  void ConvertAgain();
  void Reopen();
  void StopAudio();
  void MarkReady();
  void WaitForCallback();
  static int SDLCALL WatchEvents(void* self, SDL_Event* event);
  static void SDLCALL Fill(void* self, Uint8* stream, int length);

  std::array<PreparedSound, kSounds> sounds;
  // The last Play (see SoundPlayhead); the output starts what it names when the serial changes.
  std::atomic<std::uint32_t> request{0};
  std::uint32_t serial = 0;  // the caller's
  // Only the output's thread touches it: SDL's callback (and the service thread while the
  // device is paused), or the stream's loop.
  SoundPlayhead playhead{sounds.data(), kSounds, request};
  // The program's own stream, when it plays; set before the first Play can come, and ended by
  // the service thread as it ends.
  std::unique_ptr<SoundStream> stream;
  std::atomic<SoundStream*> wakeStream{nullptr};

  // Owned by the service thread, except where marked.
  std::string driver;
  bool audioStarted = false;
  std::atomic<SDL_AudioDeviceID> device{0};  // read by the event watch
  std::atomic<bool> called{false};           // the callback has run since the device opened
  SDL_AudioSpec spec{};
  SDL_AudioSpec convertedFor{};  // the format the prepared sounds are in

  std::mutex mutex;  // guards what follows; never taken on a key's path or in the callback
  std::condition_variable wake;
  bool ready = false;  // the output tried, playing if it opened, and the cat's voice prepared
  bool lost = false;
  bool stopping = false;
  bool done = false;                 // the thread has closed everything and is about to return
  std::atomic<bool> abandon{false};  // set with stopping, for waits that take no lock
};

SdlSoundService::SdlSoundService() : output_(std::make_shared<Output>()), ended_(false) {
  // The thread holds the output too: left behind, it keeps what it works on.
  worker_ = std::thread([output = output_] { output->Run(); });
}

SdlSoundService::~SdlSoundService() {
  Stop(kStopLimit);
}

bool SdlSoundService::Stop(std::chrono::milliseconds limit) {
  if (stopped_) return ended_;
  stopped_ = true;
  Output& o = *output_;
  bool done;
  {
    std::unique_lock lock(o.mutex);
    o.stopping = true;
    o.abandon.store(true, std::memory_order_release);
    o.wake.notify_all();
    done = o.wake.wait_for(lock, limit, [&o] { return o.done; });
  }
  if (done) {
    worker_.join();
    ended_ = true;
  } else {
    worker_.detach();
    std::fprintf(stderr,
                 "kelpo: the sound server does not answer; the program ends without waiting "
                 "for it\n");
  }
  return ended_;
}

void SdlSoundService::Play(std::string_view name) {
  // The whole of a key's work here: a number for the callback to pick up.
  Output& o = *output_;
  const std::size_t index = IndexOf(name);
  const std::uint32_t sound = index < Output::kSounds ? static_cast<std::uint32_t>(index + 1) : 0;
  o.request.store((++o.serial << 8) | sound, std::memory_order_release);
  // SDL's callback looks at every buffer by itself; the stream's loop is woken.
  if (SoundStream* stream = o.wakeStream.load(std::memory_order_acquire)) stream->Wake();
}

void SdlSoundService::WaitUntilReady(std::chrono::milliseconds limit) {
  WaitUntilPlaying(std::chrono::steady_clock::now() + limit);
}

void SdlSoundService::WaitUntilPlaying(std::chrono::steady_clock::time_point deadline) {
  Output& o = *output_;
  std::unique_lock lock(o.mutex);
  o.wake.wait_until(lock, deadline, [&o] { return o.ready; });
}

void SdlSoundService::Output::MarkReady() {
  {
    std::lock_guard lock(mutex);
    ready = true;
  }
  wake.notify_all();
}

void SdlSoundService::Output::WaitForCallback() {
  // The callback takes no lock to tell: looked at in short slices, for as long as a server that
  // is slow to start its stream may take, no longer.
  constexpr auto kSlice = std::chrono::milliseconds(5);
  constexpr auto kLimit = std::chrono::milliseconds(500);
  std::unique_lock lock(mutex);
  for (auto waited = std::chrono::milliseconds(0);
       waited < kLimit && !stopping && !called.load(std::memory_order_relaxed); waited += kSlice)
    wake.wait_for(lock, kSlice);
}

void SdlSoundService::Output::Run() {
  // The main thread's wait is the one a close request has to interrupt.
  posixsignals::BlockTerminationSignalsOnThisThread();
  if (OpenStream(ChooseOutput())) {
    // A sound asked for before it was prepared starts once it is.
    PrepareAll();
    std::unique_lock lock(mutex);
    wake.wait(lock, [this] { return stopping; });
  } else if (!abandon.load(std::memory_order_acquire) && StartAudio() && OpenDevice(false)) {
    PrepareAll();
    convertedFor = spec;
    std::unique_lock lock(mutex);
    while (!stopping) {
      wake.wait(lock, [this] { return stopping || lost; });
      if (stopping) break;
      lock.unlock();
      Reopen();
      lock.lock();
    }
  } else {
    MarkReady();
  }
  StopAudio();
  wakeStream.store(nullptr, std::memory_order_release);
  stream.reset();
  // What SDL keeps for this thread (its error string among it) goes with the thread.
  SDL_TLSCleanup();
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  wake.notify_all();
}

bool SdlSoundService::Output::OpenStream(OutputKind kind) {
  switch (kind) {
    case OutputKind::PipeWire:
      stream =
          PipeWireSoundStream::Open(playhead, &SaySoundAvailable, kStreamConnectLimit, abandon);
      break;
    case OutputKind::Pulse:
      stream = PulseSoundStream::Open(playhead, &SaySoundAvailable, kStreamConnectLimit, abandon);
      break;
    case OutputKind::Sdl:
      break;
  }
  if (!stream) return false;
  spec = SDL_AudioSpec{};
  spec.freq = SoundStream::kRate;
  spec.format = AUDIO_S16SYS;
  spec.channels = SoundStream::kChannels;
  wakeStream.store(stream.get(), std::memory_order_release);
  return true;
}

void SdlSoundService::Output::PrepareAll() {
  // The cat's voice first, the output started and the window told it may show; then the rest.
  // The stream's loop is woken after each, for a Play that came before its sound was prepared.
  const std::size_t first = IndexOf(kFirstSound);
  if (first < kSounds) Prepare(first);
  if (stream) {
    stream->Wake();
  } else {
    SDL_PauseAudioDevice(device, 0);
    WaitForCallback();
  }
  MarkReady();
  for (std::size_t i = 0; i < kSounds; ++i) {
    // A program that ends right after its start (a screen it cannot draw on) does not wait for
    // the rest to be decoded.
    if (abandon.load(std::memory_order_acquire)) break;
    if (i == first) continue;
    Prepare(i);
    if (stream) stream->Wake();
  }
}

bool SdlSoundService::Output::StartAudio() {
  // The event subsystem carries the news of a lost device.
  if (SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "kelpo: no sound, the toy plays in silence: %s\n", SDL_GetError());
    return false;
  }
  audioStarted = true;
  QuietAlsaMessages();
  if (const char* name = SDL_GetCurrentAudioDriver()) driver = name;
  SDL_AddEventWatch(&Output::WatchEvents, this);
  return true;
}

bool SdlSoundService::Output::OpenDevice(bool reopening) {
  const SoundServer server = driver == "pulseaudio" ? FindSoundServer() : SoundServer::Unknown;
  SDL_AudioSpec want{};
  want.freq = kDeviceRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = FramesFor(server);
  want.callback = &Output::Fill;
  want.userdata = this;
  // Taking the device's own format spares SDL a conversion stream and its extra buffering; the
  // sounds are converted to it here, once. The device opens paused.
  const SDL_AudioDeviceID opened =
      SDL_OpenAudioDevice(nullptr, 0, &want, &spec, SDL_AUDIO_ALLOW_ANY_CHANGE);
  if (!opened) {
    if (!reopening) {
      std::fprintf(stderr, "kelpo: no sound device, the toy plays in silence: %s\n",
                   SDL_GetError());
    }
    return false;
  }
  // Nothing from before is resumed: the next Play starts afresh.
  playhead.Reset();
  called.store(false, std::memory_order_relaxed);
  device = opened;
  return true;
}

void SdlSoundService::Output::Prepare(std::size_t index) {
  const char* name = kProgramSounds[index];
  try {
    const auto file = media::LookupResource(name, media::ResourceType::Wave);
    if (!file) throw std::runtime_error("not in the program");
    const media::DecodedSound decoded = media::DecodeWave(media::ReadWave(*file));
    sounds[index].Bytes = ConvertSound(decoded, spec.format, spec.channels, spec.freq);
    sounds[index].Ready.store(true, std::memory_order_release);
  } catch (const std::exception& error) {
    // A damaged sound stays silent; the others play.
    std::fprintf(stderr, "kelpo: sound %s left out: %s\n", name, error.what());
  }
}

void SdlSoundService::Output::ConvertAgain() {
  // Only while the device is paused: the callback reads the sounds.
  for (std::size_t i = 0; i < kSounds; ++i) {
    if (sounds[i].Ready.load(std::memory_order_acquire)) {
      sounds[i].Ready.store(false, std::memory_order_relaxed);
      Prepare(i);
    }
  }
  convertedFor = spec;
}

void SdlSoundService::Output::Reopen() {
  SaySoundAvailable(false);
  const SDL_AudioDeviceID old = device.exchange(0);
  if (old) SDL_CloseAudioDevice(old);
  // SDL's driver keeps its connection to the server from when the subsystem started: start it
  // again each time, on the same driver, so that it meets the server that is back.
  const std::string name = driver;
  for (;;) {
    {
      std::unique_lock lock(mutex);
      lost = false;
      if (wake.wait_for(lock, kReopenInterval, [this] { return stopping; })) return;
    }
    SDL_AudioQuit();
    if (SDL_AudioInit(name.empty() ? nullptr : name.c_str()) == 0 && OpenDevice(true)) break;
  }
  if (!SameFormat(spec, convertedFor)) ConvertAgain();
  SDL_PauseAudioDevice(device, 0);
  // Back once SDL's thread has been asked for sound, not when the device is merely open.
  WaitForCallback();
  SaySoundAvailable(true);
}

void SdlSoundService::Output::StopAudio() {
  if (!audioStarted) return;
  SDL_DelEventWatch(&Output::WatchEvents, this);
  if (const SDL_AudioDeviceID open = device.exchange(0)) SDL_CloseAudioDevice(open);
  SDL_QuitSubSystem(SDL_INIT_EVENTS | SDL_INIT_AUDIO);
  audioStarted = false;
}

int SDLCALL SdlSoundService::Output::WatchEvents(void* userdata, SDL_Event* event) {
  // Called on the thread that found the loss, SDL's audio thread: only hand the news on.
  auto* self = static_cast<Output*>(userdata);
  if (event->type == SDL_AUDIODEVICEREMOVED && !event->adevice.iscapture &&
      event->adevice.which == self->device.load()) {
    {
      std::lock_guard lock(self->mutex);
      self->lost = true;
    }
    self->wake.notify_all();
  }
  return 1;
}

void SDLCALL SdlSoundService::Output::Fill(void* userdata, Uint8* stream, int length) {
  auto* self = static_cast<Output*>(userdata);
  self->called.store(true, std::memory_order_relaxed);
  self->playhead.TakeRequest();
  self->playhead.Fill(stream, static_cast<std::size_t>(length), self->spec.silence);
}

}  // namespace soundoutput
