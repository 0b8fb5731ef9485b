// Fuzzes the conversion of the program's sounds to whatever format a sound device reports: SDL
// opens the device allowing any change, so the format, channels and rate are the device's (or
// the sound server's) to choose. The input is the format (16 bits), the channels (8), the rate
// (32), which of the program's own sound rates the sound has (8), then its samples.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "FuzzInput.h"
#include "platform/sound/SoundConversion.h"

using fuzzinput::Take;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in = fuzzinput::Bytes(data, size);
  const auto format = Take<std::uint16_t>(in);
  const auto channels = Take<std::uint8_t>(in);
  // Rates past what any device plays would only measure the allocator.
  const int rate = static_cast<int>(Take<std::uint32_t>(in) % 800'000);
  media::DecodedSound sound;
  // The program's sounds: 8-bit PCM at 22050 Hz, the dog's MPEG voice at 11025 Hz.
  constexpr std::uint32_t kSoundRates[] = {22050, 11025};
  sound.SampleRate = kSoundRates[Take<std::uint8_t>(in) % 2];
  sound.Samples.resize(std::min<std::size_t>(in.size() / 2, 1024));
  if (!sound.Samples.empty())
    std::memcpy(sound.Samples.data(), in.data(), sound.Samples.size() * 2);
  try {
    const std::vector<std::uint8_t> out = soundoutput::ConvertSound(sound, format, channels, rate);
    // Whole frames of the device's format, or the device would play the channels shifted.
    const std::size_t frame = SDL_AUDIO_BITSIZE(format) / 8 * channels;
    if (frame == 0 || out.size() % frame != 0) std::abort();
  } catch (const std::runtime_error&) {
    // A format SDL has no conversion to: the sound is left out, with a line.
  }
  return 0;
}
