// Reader for uncompressed Windows bitmaps: 24 bits per pixel, or 8 bits with a palette.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace media {

struct BmpImage {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::uint16_t BitsPerPixel = 0;
  // Width * Height colours, top row first, each 0x00RRGGBB (palette entries already resolved).
  std::vector<std::uint32_t> Pixels;
  // The colour of the bottom-left pixel (for a palette picture its entry's colour).
  std::uint32_t BottomLeftColor() const {
    return Pixels[static_cast<std::size_t>(Height - 1) * static_cast<std::size_t>(Width)];
  }
};

// Throws MediaError naming what is wrong.
BmpImage ReadBmp(std::span<const std::uint8_t> file);

// A picture as the window description stores it: the class name "TBitmap" behind its length
// byte, the 32-bit little-endian length of the file, then the file. Returns the file's bytes.
std::span<const std::uint8_t> UnwrapPictureData(std::span<const std::uint8_t> data);

}  // namespace media
