// Where PlaySoundA sends its sounds on platforms without winmm.
#pragma once

#include <string_view>

namespace sound {

class SoundService {
 public:
  virtual ~SoundService() = default;
  // Starts the embedded "WAVE" resource `name` in the background and returns at once, cutting
  // off the sound still playing. An unknown name stops the sound and plays nothing.
  virtual void Play(std::string_view name) = 0;
};

// The service the backend or a test installed; with none, one that plays nothing.
SoundService& ActiveSoundService();
void SetActiveSoundService(SoundService* service);

}  // namespace sound
