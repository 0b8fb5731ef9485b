// The sound service on SDL's audio device: every embedded sound decoded and converted to the
// device's format once, so that playing one only swaps what the audio callback copies out.
#pragma once

#include <SDL_audio.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/posix/SoundService.h"

namespace sdlbackend {

class SdlSoundService final : public sound::SoundService {
 public:
  // Opens the device and prepares the sounds on a thread of its own; a Play that comes before
  // they are ready starts once they are. With no device every Play is silent.
  SdlSoundService();
  ~SdlSoundService() override;
  SdlSoundService(const SdlSoundService&) = delete;
  SdlSoundService& operator=(const SdlSoundService&) = delete;

  void Play(std::string_view name) override;

 private:
  struct Sound {
    std::string Name;
    std::vector<std::uint8_t> Bytes;  // in the device's format
  };

  void Load();
  void OpenDevice();
  void PrepareSounds();
  const Sound* Find(std::string_view name) const;
  void StartLocked(const Sound* sound);
  static void SDLCALL Fill(void* self, Uint8* stream, int length);

  std::mutex mutex_;  // guards ready_ and requested_
  bool ready_ = false;
  std::optional<std::string> requested_;  // the last Play before the sounds were ready
  bool audioStarted_ = false;
  SDL_AudioDeviceID device_ = 0;
  SDL_AudioSpec spec_{};
  std::vector<Sound> sounds_;  // filled by the loader before ready_, unchanged afterwards
  // What the callback plays, changed only under the device's lock.
  const Sound* playing_ = nullptr;
  std::size_t position_ = 0;
  // Last: the loader starts once every member it touches has been initialised.
  std::thread loader_;
};

}  // namespace sdlbackend
