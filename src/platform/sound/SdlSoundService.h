// The sound service: the program's own stream on a PulseAudio-protocol server where that serves
// best (PulseSoundStream), else SDL's audio device. Every embedded sound is decoded and converted
// to the output's format ahead (the cat's voice first), so that a key only hands the output a
// number: no decoding, conversion or lock between a key and the sound. SDL's buffering suits the
// sound server found at run time, and an output lost with its server is opened again as soon as
// the server is back.
//
// Every call that may wait on the sound server (connecting, SDL opening, pausing or closing its
// device) runs on the service's own thread; the caller's waits on it are bounded. A server that
// is running but does not answer (stopped, hung) holds that thread inside libpulse for as long as
// it stays so: the service's end then leaves the thread behind instead of waiting for it.
#pragma once

#include <chrono>
#include <memory>
#include <string_view>
#include <thread>

#include "platform/posix/SoundService.h"

namespace soundoutput {

class SdlSoundService final : public sound::SoundService {
 public:
  // How long the end waits for the service's thread to close the output.
  static constexpr std::chrono::milliseconds kStopLimit{250};

  // Opens the device and prepares the sounds on a thread of its own; a Play that comes before
  // its sound is ready starts once it is. With no device every Play is silent.
  SdlSoundService();
  // Stop(kStopLimit), unless stopped already.
  ~SdlSoundService() override;
  SdlSoundService(const SdlSoundService&) = delete;
  SdlSoundService& operator=(const SdlSoundService&) = delete;

  void Play(std::string_view name) override;
  // WaitUntilPlaying, for at most `limit` from now.
  void WaitUntilReady(std::chrono::milliseconds limit) override;

  // Returns once a Play would be heard at once: the cat's voice prepared and the output playing
  // (the server asks it for sound, at the pace it keeps from then on), or there is no output at
  // all; or at `deadline`, whatever the server does. The display roads call it before their first
  // frame, so that the cat is never seen before it can be heard.
  void WaitUntilPlaying(std::chrono::steady_clock::time_point deadline);

  // Ends the output, waiting at most `limit` for its thread. False when the thread did not come
  // back in time (it waits inside SDL or libpulse on a server that does not answer): it is left
  // behind, running on its own until the process exits, which is said in one line. SDL's audio
  // must then not be shut down under it (SDL_Quit would wait for it too): the caller shuts down
  // only what it started itself. Later calls return the first answer.
  bool Stop(std::chrono::milliseconds limit);

 private:
  struct Output;  // what the thread works on; it outlives the service when left behind

  std::shared_ptr<Output> output_;
  bool stopped_ = false;
  bool ended_ = true;
  std::thread worker_;
};

}  // namespace soundoutput
