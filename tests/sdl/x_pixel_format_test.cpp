// The framework's 0x00RRGGBB pixels in the layouts X servers give their true-colour images: the
// channels where the visual's masks put them, scaled to their widths, in the image's byte order.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "platform/sdl/x11/XPixelFormat.h"

namespace {

using sdlbackend::ChannelMasks;
using sdlbackend::PixelConverter;
using sdlbackend::PixelValueFor;
using sdlbackend::XImageLayout;

constexpr ChannelMasks kRgb888{0xFF0000, 0xFF00, 0xFF};
constexpr ChannelMasks kBgr888{0xFF, 0xFF00, 0xFF0000};
constexpr ChannelMasks kRgb565{0xF800, 0x7E0, 0x1F};
constexpr ChannelMasks kRgb555{0x7C00, 0x3E0, 0x1F};
constexpr ChannelMasks kRgb101010{0x3FF00000, 0xFFC00, 0x3FF};

TEST(XPixelFormat, EachLayoutStoresTheColoursChannelByChannel) {
  // Black, white, and a colour whose channels all differ.
  const std::vector<vcl::Pixel> row{0x000000, 0xFFFFFF, 0x3C8AD2};
  struct Case {
    const char* Name;
    XImageLayout Layout;
    bool ZeroRgb;
    std::vector<std::uint8_t> Bytes;
  };
  const Case cases[] = {
      {"24-bit, 32 bits a pixel, LSB first",
       {kRgb888, 32, false},
       true,
       {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0xD2, 0x8A, 0x3C, 0}},
      {"24-bit, MSB first",
       {kRgb888, 32, true},
       false,
       {0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0x3C, 0x8A, 0xD2}},
      {"24-bit, blue high",
       {kBgr888, 32, false},
       false,
       {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0x3C, 0x8A, 0xD2, 0}},
      {"24-bit, packed 3 bytes a pixel",
       {kRgb888, 24, false},
       false,
       {0, 0, 0, 0xFF, 0xFF, 0xFF, 0xD2, 0x8A, 0x3C}},
      // 0x3C8AD2: red 7 of 31, green 34 of 63, blue 26 of 31, each to the nearest step.
      {"16-bit 565, LSB first", {kRgb565, 16, false}, false, {0, 0, 0xFF, 0xFF, 0x5A, 0x3C}},
      {"16-bit 565, MSB first", {kRgb565, 16, true}, false, {0, 0, 0xFF, 0xFF, 0x3C, 0x5A}},
      {"15-bit 555", {kRgb555, 16, false}, false, {0, 0, 0xFF, 0x7F, 0x3A, 0x1E}},
      // Red 241, green 554, blue 842 of 1023; white is all thirty bits.
      {"30-bit 2-10-10-10",
       {kRgb101010, 32, false},
       false,
       {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x3F, 0x4A, 0xAB, 0x18, 0x0F}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Layout.IsZeroRgb(), c.ZeroRgb);
    const PixelConverter converter(c.Layout);
    std::vector<std::uint8_t> out(c.Bytes.size() + 1, 0xEE);  // one guard byte past the row
    converter.ConvertRow(row.data(), out.data(), static_cast<int>(row.size()));
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.end() - 1), c.Bytes);
    EXPECT_EQ(out.back(), 0xEE);
  }
}

TEST(XPixelFormat, TenBitChannelsKeepEveryEightBitValue) {
  // Read back to 8 bits the way a screenshot scales them, every value comes back as it was.
  for (std::uint32_t c = 0; c < 256; ++c) {
    const unsigned long v = PixelValueFor(c << 16 | c << 8 | c, kRgb101010);
    for (const unsigned long channel : {v >> 20, (v >> 10) & 0x3FF, v & 0x3FF})
      EXPECT_EQ((channel * 255 + 511) / 1023, c) << "value " << c;
  }
}

TEST(XPixelFormat, ALayoutNoServerGivesIsRefused) {
  EXPECT_THROW(PixelConverter({kRgb565, 12, false}), std::invalid_argument);
  EXPECT_THROW(PixelConverter({kRgb888, 64, false}), std::invalid_argument);
}

}  // namespace
