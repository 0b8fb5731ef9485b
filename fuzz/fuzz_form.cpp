// Fuzzes the window description reader.
#include <cstddef>
#include <cstdint>
#include <span>

#include "media/FormDescription.h"
#include "media/MediaError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    // Only MediaError is caught, so any other exception or crash while parsing ends the run and
    // keeps the input.
    media::ParseFormDescription(std::span(data, size));
  } catch (const media::MediaError&) {
  }
  return 0;
}
