// The sound service on SDL's audio device. Every embedded sound is decoded and converted to the
// device's format ahead (the cat's voice first), so that a key only hands the callback a number:
// no decoding, conversion or lock between a key and the next buffer the device asks for. The
// buffering suits the sound server found at run time, and a device lost with its server is opened
// again as soon as the server is back.
#pragma once

#include <SDL_audio.h>
#include <SDL_events.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/posix/SoundService.h"
#include "platform/sdl/SoundConversion.h"

namespace sdlbackend {

class SdlSoundService final : public sound::SoundService {
 public:
  // Opens the device and prepares the sounds on a thread of its own; a Play that comes before
  // its sound is ready starts once it is. With no device every Play is silent.
  SdlSoundService();
  ~SdlSoundService() override;
  SdlSoundService(const SdlSoundService&) = delete;
  SdlSoundService& operator=(const SdlSoundService&) = delete;

  void Play(std::string_view name) override;
  void WaitUntilReady(std::chrono::milliseconds limit) override;

 private:
  struct Sound {
    std::vector<std::uint8_t> Bytes;  // in the device's format; set before Ready
    std::atomic<bool> Ready{false};
  };
  static constexpr std::size_t kSounds = std::size(kProgramSounds);

  void Run();
  bool StartAudio();
  bool OpenDevice(bool reopening);
  void Prepare(std::size_t index);
  void ConvertAgain();
  void Reopen();
  void StopAudio();
  void MarkReady();
  static int SDLCALL WatchEvents(void* self, SDL_Event* event);
  static void SDLCALL Fill(void* self, Uint8* stream, int length);

  std::array<Sound, kSounds> sounds_;
  // The last Play: (serial << 8) | (sound index + 1), or | 0 for a name with no sound. The
  // callback starts what it names when the serial changes.
  std::atomic<std::uint32_t> request_{0};
  std::uint32_t serial_ = 0;

  // Owned by the service thread, except where marked.
  std::string driver_;
  bool audioStarted_ = false;
  std::atomic<SDL_AudioDeviceID> device_{0};  // read by the event watch
  SDL_AudioSpec spec_{};
  SDL_AudioSpec convertedFor_{};  // the format the prepared sounds are in

  // Only the callback touches these, and the service thread while the device is paused.
  std::uint32_t seen_ = 0;
  const Sound* playing_ = nullptr;
  std::size_t position_ = 0;

  std::mutex mutex_;  // guards what follows; never taken on a key's path or in the callback
  std::condition_variable wake_;
  bool ready_ = false;  // the device tried and the cat's voice prepared
  bool lost_ = false;
  bool stopping_ = false;

  // Last: the thread starts once every member it touches has been initialised.
  std::thread worker_;
};

}  // namespace sdlbackend
