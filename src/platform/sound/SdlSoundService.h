// The sound service: the program's own stream on a PulseAudio-protocol server where that serves
// best (PulseSoundStream), else SDL's audio device. Every embedded sound is decoded and converted
// to the output's format ahead (the cat's voice first), so that a key only hands the output a
// number: no decoding, conversion or lock between a key and the sound. SDL's buffering suits the
// sound server found at run time, and an output lost with its server is opened again as soon as
// the server is back.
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
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/posix/SoundService.h"
#include "platform/sound/SoundConversion.h"
#include "platform/sound/SoundPlayhead.h"

namespace soundoutput {

class PulseSoundStream;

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
  static constexpr std::size_t kSounds = std::size(kProgramSounds);

  void Run();
  bool OpenStream();
  void PrepareAll();
  bool StartAudio();
  bool OpenDevice(bool reopening);
  void Prepare(std::size_t index);
  void ConvertAgain();
  void Reopen();
  void StopAudio();
  void MarkReady();
  static int SDLCALL WatchEvents(void* self, SDL_Event* event);
  static void SDLCALL Fill(void* self, Uint8* stream, int length);

  std::array<PreparedSound, kSounds> sounds_;
  // The last Play (see SoundPlayhead); the output starts what it names when the serial changes.
  std::atomic<std::uint32_t> request_{0};
  std::uint32_t serial_ = 0;
  // Only the output's thread touches it: SDL's callback (and the service thread while the
  // device is paused), or the stream's loop.
  SoundPlayhead playhead_{sounds_.data(), kSounds, request_};
  // The program's own stream, when it plays; set before the first Play can come, and kept until
  // the service ends.
  std::unique_ptr<PulseSoundStream> stream_;
  std::atomic<PulseSoundStream*> wakeStream_{nullptr};

  // Owned by the service thread, except where marked.
  std::string driver_;
  bool audioStarted_ = false;
  std::atomic<SDL_AudioDeviceID> device_{0};  // read by the event watch
  SDL_AudioSpec spec_{};
  SDL_AudioSpec convertedFor_{};  // the format the prepared sounds are in

  std::mutex mutex_;  // guards what follows; never taken on a key's path or in the callback
  std::condition_variable wake_;
  bool ready_ = false;  // the device tried and the cat's voice prepared
  bool lost_ = false;
  bool stopping_ = false;

  // Last: the thread starts once every member it touches has been initialised.
  std::thread worker_;
};

}  // namespace soundoutput
