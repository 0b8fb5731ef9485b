// Where PlaySoundA sends its sounds on platforms without winmm.
#pragma once

#include <chrono>
#include <string_view>

namespace sound {

class SoundService {
 public:
  virtual ~SoundService() = default;
  // Starts the embedded "WAVE" resource `name` in the background and returns at once, cutting
  // off the sound still playing. An unknown name stops the sound and plays nothing.
  virtual void Play(std::string_view name) = 0;
  // Returns once the first sound can be heard at the next Play (or there is no device), or after
  // `limit`: the window waits for it so that the child never sees the cat before hearing it.
  virtual void WaitUntilReady(std::chrono::milliseconds /*limit*/) {}
};

// The service the program is linked with (the SDL audio device, or the tests' recorder).
SoundService& DefaultSoundService();
SoundService& ActiveSoundService();
void SetActiveSoundService(SoundService* service);

}  // namespace sound
