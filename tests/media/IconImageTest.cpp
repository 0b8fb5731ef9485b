// The icon image: colours through the palette, the mask as see-through pixels, damaged images.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "media/IconImage.h"
#include "media/MediaError.h"
#include "media/Resources.h"

namespace {

// A 2 x 2 icon image of 8 bits: palette entries 1..4 in reading order, `maskRows` top row first.
std::vector<std::uint8_t> Icon(std::uint8_t topMask, std::uint8_t bottomMask, int heightField = 4) {
  // A 40-byte info header, 256 palette entries of 4 bytes, two pixel rows of 2 index bytes each
  // padded to 4, and two mask rows of 1 bit per pixel padded to 4: 1080 bytes.
  std::vector<std::uint8_t> f(40 + 256 * 4 + 2 * 4 + 2 * 4, 0);
  auto le32 = [&f](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  // Header size 40, width 2, and a height field counting the 2 image rows plus the 2 mask rows;
  // byte 12 is one plane, byte 14 eight bits per pixel.
  le32(0, 40);
  le32(4, 2);
  le32(8, static_cast<std::uint32_t>(heightField));
  f[12] = 1;
  f[14] = 8;
  // Entry i gets 0x111111 * i, so entry 3 is 0x333333; entry 0 stays black.
  for (std::uint32_t i = 1; i <= 4; ++i) le32(40 + 4 * i, 0x111111u * i);
  const std::size_t rows = 40 + 256 * 4;
  f[rows + 0] = 3;  // bottom row first
  f[rows + 1] = 4;
  f[rows + 4] = 1;
  f[rows + 5] = 2;
  // The mask rows are also stored bottom first, and bit 0x80 is the left pixel, 0x40 the right.
  f[rows + 8] = bottomMask;
  f[rows + 12] = topMask;
  return f;
}

TEST(IconImageTest, ColoursComeFromThePaletteAndTheMaskMakesPixelsSeeThrough) {
  // A set mask bit gives alpha 0x00 and a clear one 0xFF, and pixels come top row first: 1 opaque,
  // 2 clear, 3 clear, 4 opaque.
  const auto icon = media::ReadIconImage(Icon(0x40, 0x80));  // top right, bottom left
  ASSERT_EQ(icon.Width, 2);
  ASSERT_EQ(icon.Height, 2);
  EXPECT_EQ(icon.Pixels,
            (std::vector<std::uint32_t>{0xFF111111u, 0x00222222u, 0x00333333u, 0xFF444444u}));
}

TEST(IconImageTest, TheProgramsIconIsOne32By32OpaqueImage) {
  const auto bytes = media::LookupResource("MAINICON", media::ResourceType::Icon);
  ASSERT_TRUE(bytes);
  const auto icon = media::ReadIconImage(*bytes);
  EXPECT_EQ(icon.Width, 32);
  EXPECT_EQ(icon.Height, 32);
  // Every pixel's top byte, its alpha, must be 0xFF.
  for (std::uint32_t p : icon.Pixels) ASSERT_EQ(p >> 24, 0xFFu);
}

TEST(IconImageTest, RejectsDamagedImagesNamingTheFault) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* message;
  };
  auto truncated = Icon(0, 0);
  // Cutting 3 bytes leaves the last mask row short.
  truncated.resize(truncated.size() - 3);
  const Case cases[] = {
      {{1, 2, 3}, "file ends inside the info header"},
      {Icon(0, 0, 3), "the height counts image and mask"},
      {truncated, "its rows and mask need"},
  };
  // Each case must throw a MediaError whose message holds the expected words; an accepted case is
  // recorded and the loop goes on.
  for (const auto& c : cases) {
    try {
      media::ReadIconImage(c.bytes);
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const media::MediaError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
