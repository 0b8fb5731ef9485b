// Fuzzes the bitmap reader, both on a bare file and on a file framed as picture data.
#include <cstddef>
#include <cstdint>
#include <span>

#include "media/BmpFile.h"
#include "media/MediaError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  try {
    media::ReadBmp(input);
  } catch (const media::MediaError&) {
  }
  try {
    media::ReadBmp(media::UnwrapPictureData(input));
  } catch (const media::MediaError&) {
  }
  return 0;
}
