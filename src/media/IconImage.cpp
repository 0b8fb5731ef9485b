/*
 * Decodes one icon image into top-down 0xAARRGGBB pixels. It checks the info header, works out the
 * sizes of the palette, colour rows and mask, and checks that the image is long enough to hold
 * them. It then builds a bitmap file in memory from a new 14-byte file header plus a copy of the
 * info header, palette and colour rows, with the height halved, so ReadBmp decodes the colours.
 * The 1-bit mask after the colour rows then sets each pixel's alpha.
 */
#include "media/IconImage.h"

#include <algorithm>
#include <string>

#include "media/BmpFile.h"
#include "media/ByteReader.h"

namespace media {
namespace {

constexpr std::uint32_t kInfoHeaderBytes = 40;
constexpr std::size_t kFileHeaderBytes = 14;

void PutLe32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

IconImage ReadIconImage(std::span<const std::uint8_t> image) {
  ByteReader r(image, "icon");
  if (r.U32("the info header") != kInfoHeaderBytes) r.Fail("info header is not 40 bytes");
  const std::int32_t width = r.I32("the info header");
  const std::int32_t doubleHeight = r.I32("the info header");
  r.U16("the info header");
  const std::uint16_t bits = r.U16("the info header");
  if (width <= 0 || width > 256 || doubleHeight <= 0 || doubleHeight > 512 || doubleHeight % 2)
    r.Fail("size " + std::to_string(width) + " x " + std::to_string(doubleHeight) +
           " (the height counts image and mask, so it is even)");
  if (bits != 8 && bits != 24) r.Fail(std::to_string(bits) + " bits per pixel (8 or 24 expected)");
  r.Bytes(16, "the info header");
  const std::uint32_t used = r.U32("the info header");
  const std::int32_t height = doubleHeight / 2;
  // Palette entries are 4 bytes each. A used count of 0 means all 256, and larger counts are
  // capped at 256; 24-bit images have no palette. A used count of 16 gives 64 bytes.
  const std::size_t palette = bits == 8 ? 4u * (used == 0 ? 256u : std::min(used, 256u)) : 0u;
  // Colour rows are padded to a multiple of 4 bytes: width 17 at 24 bits is 51 bytes, stored as
  // 52.
  const std::size_t colourBytes = static_cast<std::size_t>((width * bits / 8 + 3) / 4 * 4) * height;
  // Mask rows hold one bit per pixel, padded to 4 bytes: width 17 needs 3 bytes, stored as 4.
  const std::size_t maskStride = static_cast<std::size_t>((width + 31) / 32 * 4);
  const std::size_t needed = kInfoHeaderBytes + palette + colourBytes + maskStride * height;
  if (image.size() < needed)
    r.Fail("image of " + std::to_string(image.size()) + " bytes, its rows and mask need " +
           std::to_string(needed));

  // The colour part is an ordinary bottom-up bitmap of half the stored height: read it as one.
  std::vector<std::uint8_t> file(kFileHeaderBytes + kInfoHeaderBytes + palette + colourBytes);
  file[0] = 'B';
  file[1] = 'M';
  PutLe32(file, 2, static_cast<std::uint32_t>(file.size()));
  PutLe32(file, 10, static_cast<std::uint32_t>(kFileHeaderBytes + kInfoHeaderBytes + palette));
  std::copy_n(image.begin(), kInfoHeaderBytes + palette + colourBytes,
              file.begin() + kFileHeaderBytes);
  // Overwrites the copied height, which counts image and mask, with the image's own height, kept
  // positive so the bitmap stays bottom-up.
  PutLe32(file, kFileHeaderBytes + 8, static_cast<std::uint32_t>(height));
  PutLe32(file, kFileHeaderBytes + 20, 0);  // image size: left to the reader
  BmpImage colours = ReadBmp(file);

  IconImage icon{width, height, std::move(colours.Pixels)};
  const auto mask = image.subspan(kInfoHeaderBytes + palette + colourBytes);
  for (std::int32_t y = 0; y < height; ++y) {
    // Mask rows are stored bottom-up too, so output row y reads stored row height-1-y.
    const auto row = mask.subspan(static_cast<std::size_t>(height - 1 - y) * maskStride);
    for (std::int32_t x = 0; x < width; ++x) {
      // The high bit of each mask byte is the leftmost pixel: x = 9 reads bit 6 of byte 1.
      const bool clear = (row[x / 8] >> (7 - x % 8)) & 1;
      auto& p = icon.Pixels[static_cast<std::size_t>(y) * width + x];
      p = clear ? (p & 0x00FFFFFFu) : (p | 0xFF000000u);
    }
  }
  return icon;
}

}  // namespace media
