// The sounds the program plays, and their conversion to an audio device's format with SDL's
// converter: the sound service prepares them this way, and a test that identifies recorded
// sounds must do exactly the same.
#pragma once

#include <SDL_audio.h>

#include <cstdint>
#include <vector>

#include "media/ProgramSounds.h"
#include "media/SoundDecoder.h"

namespace soundoutput {

// Every embedded "WAVE" resource the program can ask for.
using media::kProgramSounds;

// The decoded mono 16-bit samples in `format`, `channels` and `rate`. Throws std::runtime_error
// when SDL has no such conversion.
std::vector<std::uint8_t> ConvertSound(const media::DecodedSound& sound, SDL_AudioFormat format,
                                       std::uint8_t channels, int rate);

}  // namespace soundoutput
