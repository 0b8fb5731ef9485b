#include "platform/sdl/SdlSoundService.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

#include "media/Resources.h"
#include "media/SoundDecoder.h"
#include "media/WaveFile.h"
#include "platform/sdl/SdlReason.h"
#include "platform/sdl/SoundConversion.h"
#include "platform/sdl/TerminationSignals.h"

namespace sdlbackend {
namespace {

// 512 frames at 48 kHz is about 10 ms: a sound starts within one buffer of its key.
constexpr int kDeviceRate = 48000;
constexpr Uint16 kDeviceFrames = 512;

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

}  // namespace

SdlSoundService::SdlSoundService() {
  loader_ = std::thread([this] { Load(); });
}

SdlSoundService::~SdlSoundService() {
  if (loader_.joinable()) loader_.join();
  if (device_) SDL_CloseAudioDevice(device_);
  if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlSoundService::Load() {
  // The main thread's wait is the one a close request has to interrupt.
  BlockTerminationSignalsOnThisThread();
  OpenDevice();
  if (device_) PrepareSounds();
  {
    std::lock_guard lock(mutex_);
    ready_ = true;
    if (requested_) StartLocked(Find(*requested_));
    requested_.reset();
  }
  if (device_) SDL_PauseAudioDevice(device_, 0);
  // What SDL keeps for this thread (its error string among it) goes with the thread.
  SDL_TLSCleanup();
}

void SdlSoundService::OpenDevice() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "kelpo: no sound, the toy plays in silence: %s\n",
                 SdlReason("SDL gives no reason").c_str());
    return;
  }
  audioStarted_ = true;
  QuietAlsaMessages();
  SDL_AudioSpec want{};
  want.freq = kDeviceRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kDeviceFrames;
  want.callback = &SdlSoundService::Fill;
  want.userdata = this;
  // Taking the device's own format spares SDL a conversion stream and its extra buffering; the
  // sounds are converted to it here, once.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &spec_, SDL_AUDIO_ALLOW_ANY_CHANGE);
  if (!device_) {
    std::fprintf(stderr, "kelpo: no sound device, the toy plays in silence: %s\n",
                 SdlReason("SDL gives no reason").c_str());
    // No device: play in silence. Left running, the audio subsystem keeps a thread that wakes
    // ten times a second to look for new ALSA devices.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioStarted_ = false;
  }
}

void SdlSoundService::PrepareSounds() {
  for (const char* name : kProgramSounds) {
    try {
      const auto file = media::LookupResource(name, media::ResourceType::Wave);
      if (!file) throw std::runtime_error("not in the program");
      const media::DecodedSound decoded = media::DecodeWave(media::ReadWave(*file));
      sounds_.push_back({name, ConvertSound(decoded, spec_.format, spec_.channels, spec_.freq)});
    } catch (const std::exception& error) {
      // A damaged sound stays silent; the others play.
      std::fprintf(stderr, "kelpo: sound %s left out: %s\n", name, error.what());
    }
  }
}

const SdlSoundService::Sound* SdlSoundService::Find(std::string_view name) const {
  for (const Sound& s : sounds_) {
    if (s.Name == name) return &s;
  }
  return nullptr;
}

void SdlSoundService::Play(std::string_view name) {
  std::lock_guard lock(mutex_);
  if (!ready_) {
    requested_ = std::string(name);
    return;
  }
  StartLocked(Find(name));
}

void SdlSoundService::StartLocked(const Sound* sound) {
  if (!device_) return;
  // The callback runs under this lock, so it never sees half a swap.
  SDL_LockAudioDevice(device_);
  playing_ = sound;
  position_ = 0;
  SDL_UnlockAudioDevice(device_);
}

void SDLCALL SdlSoundService::Fill(void* userdata, Uint8* stream, int length) {
  auto* self = static_cast<SdlSoundService*>(userdata);
  std::size_t done = 0;
  const auto wanted = static_cast<std::size_t>(length);
  if (const Sound* s = self->playing_) {
    done = std::min(wanted, s->Bytes.size() - self->position_);
    std::memcpy(stream, s->Bytes.data() + self->position_, done);
    self->position_ += done;
    if (self->position_ >= s->Bytes.size()) self->playing_ = nullptr;
  }
  std::memset(stream + done, self->spec_.silence, wanted - done);
}

}  // namespace sdlbackend
