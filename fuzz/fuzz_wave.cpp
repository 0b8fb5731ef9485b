// Fuzzes the WAVE reader and, for what it accepts, the decoder (MPEG frames through libmpg123).
#include <cstddef>
#include <cstdint>
#include <span>

#include "media/MediaError.h"
#include "media/SoundDecoder.h"
#include "media/WaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const media::WaveFile wave = media::ReadWave(std::span(data, size));
    media::DecodeWave(wave);
  } catch (const media::MediaError&) {
    // A rejected file is the expected outcome for most inputs.
  }
  return 0;
}
