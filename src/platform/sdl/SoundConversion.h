// The sounds the program plays, and their conversion to an audio device's format with SDL's
// converter: the sound service prepares them this way, and a test that identifies recorded
// sounds must do exactly the same.
#pragma once

#include <SDL_audio.h>

#include <cstdint>
#include <vector>

#include "media/SoundDecoder.h"

namespace sdlbackend {

// Every embedded "WAVE" resource the program can ask for.
inline constexpr const char* kProgramSounds[] = {
    "IDR_WAVE1",  "IDR_WAVE2",  "IDR_WAVE3",     "IDR_WAVE4",     "IDR_WAVE5",    "IDR_WAVE6",
    "IDR_WAVE7",  "IDR_WAVE8",  "IDR_WAVE9",     "IDR_WAVE10",    "IDR_WAVE11",   "IDR_WAVE12",
    "IDR_WAVE13", "IDR_WAVE14", "IDR_WAVE_TCHA", "IDR_WAVE_GATO", "IDR_WAVE_CAO",
};

// The decoded mono 16-bit samples in `format`, `channels` and `rate`. Throws std::runtime_error
// when SDL has no such conversion.
std::vector<std::uint8_t> ConvertSound(const media::DecodedSound& sound, SDL_AudioFormat format,
                                       std::uint8_t channels, int rate);

}  // namespace sdlbackend
