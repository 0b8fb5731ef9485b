// Fuzzes the reader of the program icon's image.
#include <cstddef>
#include <cstdint>
#include <span>

#include "media/IconImage.h"
#include "media/MediaError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    media::ReadIconImage(std::span(data, size));
  } catch (const media::MediaError&) {
  }
  return 0;
}
