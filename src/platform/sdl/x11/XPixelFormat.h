// How a true-colour X visual stores a pixel, and the framework's 0x00RRGGBB pixels turned into it.
// Pure: no X connection, so that every layout a server may hand out can be tried without one.
#pragma once

#include <array>
#include <cstdint>

#include "vcl/Types.h"

namespace sdlbackend {

// The masks of a true- or direct-colour visual: where red, green and blue sit in a pixel value.
struct ChannelMasks {
  unsigned long Red = 0;
  unsigned long Green = 0;
  unsigned long Blue = 0;
};

// The X pixel value of a 0x00RRGGBB colour for those masks: each 8-bit channel scaled to its
// mask's width, rounded to the nearest step (5 and 6 bits on a 16-bit screen, 10 on a 30-bit one,
// where white is all ones).
unsigned long PixelValueFor(vcl::Pixel color, const ChannelMasks& masks);

// How an X image of the visual lays its pixels out in memory.
struct XImageLayout {
  ChannelMasks Masks;
  int BitsPerPixel = 32;              // 8, 16, 24 or 32
  bool MostSignificantFirst = false;  // the image's byte order

  // Whether a frame composed as 0x00RRGGBB in this machine's byte order is already this image:
  // the common 24-bit screen, drawn into without conversion.
  bool IsZeroRgb() const;
};

// Turns rows of framework pixels into an image's bytes, channel by channel through tables.
class PixelConverter {
 public:
  // Throws std::invalid_argument for a layout no X server hands out (bits per pixel other than
  // 8, 16, 24 or 32).
  explicit PixelConverter(const XImageLayout& layout);

  // Writes `count` pixels, from `in` on, to `out` as the layout stores them.
  void ConvertRow(const vcl::Pixel* in, std::uint8_t* out, int count) const;

  int BytesPerPixel() const { return bytes_; }

 private:
  std::array<std::uint32_t, 256> red_{};
  std::array<std::uint32_t, 256> green_{};
  std::array<std::uint32_t, 256> blue_{};
  int bytes_;
  bool mostSignificantFirst_;
};

}  // namespace sdlbackend
