// Turns a WAVE file into mono 16-bit samples: 8-bit PCM directly, MPEG Layer-3 through libmpg123.
#pragma once

#include <cstdint>
#include <vector>

#include "media/WaveFile.h"

namespace media {

struct DecodedSound {
  std::uint32_t SampleRate = 0;
  std::vector<std::int16_t> Samples;  // mono
};

// Throws MediaError for a format it cannot play or a stream that does not decode.
DecodedSound DecodeWave(const WaveFile& wave);

}  // namespace media
