/*
 * Converts one decoded mono 16-bit sound to an output's format with SDL's converter, working in
 * place in a single buffer sized for the room SDL asks for.
 */
#include "platform/sound/SoundConversion.h"

#include <SDL_error.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace soundoutput {

std::vector<std::uint8_t> ConvertSound(const media::DecodedSound& sound, SDL_AudioFormat format,
                                       std::uint8_t channels, int rate) {
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, static_cast<int>(sound.SampleRate), format, channels,
                        rate) < 0) {
    throw std::runtime_error(std::string("no conversion to the device's format: ") +
                             SDL_GetError());
  }
  const std::size_t inBytes = sound.Samples.size() * sizeof(std::int16_t);
  // SDL_ConvertAudio works in place and may need len_mult times the input's bytes while it runs,
  // so the buffer is that large from the start.
  std::vector<std::uint8_t> buffer(inBytes * static_cast<std::size_t>(std::max(cvt.len_mult, 1)));
  // A sound of no samples has no buffer, and memcpy takes no null pointer even for no bytes.
  if (inBytes > 0) std::memcpy(buffer.data(), sound.Samples.data(), inBytes);
  // With nothing to convert, the copied samples are already the result.
  if (!cvt.needed) return buffer;
  cvt.buf = buffer.data();
  cvt.len = static_cast<int>(inBytes);
  if (SDL_ConvertAudio(&cvt) != 0) {
    throw std::runtime_error(std::string("conversion failed: ") + SDL_GetError());
  }
  // len_cvt is the converted length; the rest of the working room is dropped.
  buffer.resize(static_cast<std::size_t>(cvt.len_cvt));
  buffer.shrink_to_fit();
  return buffer;
}

}  // namespace soundoutput
