/*
 * Maps 0x00RRGGBB colours to X pixel values by scaling each 8-bit channel to its visual mask's
 * width and position. PixelConverter runs PixelValueFor once per channel value to fill three
 * tables, and ConvertRow then ORs three entries per pixel and writes the bytes in the layout's
 * order.
 */
#include "platform/sdl/x11/XPixelFormat.h"

#include <bit>
#include <cstring>
#include <stdexcept>
#include <string>

namespace sdlbackend {
namespace {

unsigned long Scaled(std::uint32_t channel8, unsigned long mask) {
  // With a zero mask, countr_zero would return the full width of the type, which is too large a
  // shift.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  // Wider than 16 bits a channel never is; the product then still fits.
  const std::uint64_t top = bits >= 16 ? 0xFFFF : (std::uint64_t{1} << bits) - 1;
  // Rounds to the nearest step. For mask 0xF800 (shift 11, 5 bits, top 31), 128 gives
  // (3968+127)/255 = 16 and 255 gives 31.
  const std::uint64_t value = (std::uint64_t{channel8} * top + 127) / 255;
  return (static_cast<unsigned long>(value) << shift) & mask;
}

}  // namespace

unsigned long PixelValueFor(vcl::Pixel color, const ChannelMasks& masks) {
  return Scaled((color >> 16) & 0xFF, masks.Red) | Scaled((color >> 8) & 0xFF, masks.Green) |
         Scaled(color & 0xFF, masks.Blue);
}

bool XImageLayout::IsZeroRgb() const {
  return BitsPerPixel == 32 && Masks.Red == 0xFF0000 && Masks.Green == 0xFF00 &&
         Masks.Blue == 0xFF && MostSignificantFirst == (std::endian::native == std::endian::big);
}

PixelConverter::PixelConverter(const XImageLayout& layout)
    : bytes_(layout.BitsPerPixel / 8), mostSignificantFirst_(layout.MostSignificantFirst) {
  // The modulus test is needed because 12 bits per pixel would otherwise pass as 1 byte.
  if (layout.BitsPerPixel % 8 != 0 || bytes_ < 1 || bytes_ > 4) {
    throw std::invalid_argument("an X image of " + std::to_string(layout.BitsPerPixel) +
                                " bits per pixel");
  }
  for (std::uint32_t c = 0; c < 256; ++c) {
    red_[c] = static_cast<std::uint32_t>(PixelValueFor(c << 16, layout.Masks));
    green_[c] = static_cast<std::uint32_t>(PixelValueFor(c << 8, layout.Masks));
    blue_[c] = static_cast<std::uint32_t>(PixelValueFor(c, layout.Masks));
  }
}

void PixelConverter::ConvertRow(const vcl::Pixel* in, std::uint8_t* out, int count) const {
  for (int i = 0; i < count; ++i, out += bytes_) {
    const vcl::Pixel p = in[i];
    // Each table entry already holds one channel's bits in place, so three lookups ORed together
    // equal PixelValueFor.
    const std::uint32_t v = red_[(p >> 16) & 0xFF] | green_[(p >> 8) & 0xFF] | blue_[p & 0xFF];
    if (mostSignificantFirst_) {
      for (int b = 0; b < bytes_; ++b)
        out[b] = static_cast<std::uint8_t>(v >> (8 * (bytes_ - 1 - b)));
    } else {
      for (int b = 0; b < bytes_; ++b) out[b] = static_cast<std::uint8_t>(v >> (8 * b));
    }
  }
}

}  // namespace sdlbackend
