// Reader for the image of an icon resource: an info header whose height counts the colour image
// and the mask, the palette, the colour rows, then a 1-bit mask (1 = see-through).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace media {

struct IconImage {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  // Width * Height pixels, top row first, each 0xAARRGGBB: alpha 0 where the mask is set.
  std::vector<std::uint32_t> Pixels;
};

// Throws MediaError naming what is wrong.
IconImage ReadIconImage(std::span<const std::uint8_t> image);

}  // namespace media
