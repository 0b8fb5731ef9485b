// The bitmap reader: rows bottom-up and padded, palettes resolved; damaged files rejected with a
// message naming the fault.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "MediaTestFiles.h"
#include "media/BmpFile.h"
#include "media/MediaError.h"

namespace {

using media_test::Bytes;
using media_test::PutLe16;
using media_test::PutLe32;

// 3 x 2 pixels: rows of 9 bytes padded to 12, so a reader that ignores the padding or the row
// order gets different colours.
const std::vector<std::uint32_t> kColours = {0x112233, 0x445566, 0x778899,
                                             0xAABBCC, 0xDDEEFF, 0xFE2F1E};

// Row 0 holds 9 bytes of pixels and 3 bytes of padding. The reader must give back kColours in
// order, with the top row first. That is why the bottom-left pixel is the fourth colour, 0xAABBCC.
TEST(BmpReader, Reads24BitRowsBottomUpWithPadding) {
  const media::BmpImage image = media::ReadBmp(media_test::MakeBmp24(3, 2, kColours));
  EXPECT_EQ(image.Width, 3);
  EXPECT_EQ(image.Height, 2);
  EXPECT_EQ(image.BitsPerPixel, 24);
  EXPECT_EQ(image.Pixels, kColours);
  EXPECT_EQ(image.BottomLeftColor(), 0xAABBCCu);
}

// Entries 1 and 3 differ only in the blue byte. The bottom-left pixel uses index 3, so confusing
// the rows or the entries shows up as 0xFF2918.
TEST(BmpReader, Resolves8BitPaletteEntries) {
  const std::vector<std::uint32_t> palette = {0x000000, 0xFF2918, 0x00FF00, 0xFF2919};
  const media::BmpImage image =
      media::ReadBmp(media_test::MakeBmp8(3, 2, {0, 1, 2, 3, 3, 1}, palette));
  EXPECT_EQ(image.BitsPerPixel, 8);
  EXPECT_EQ(image.Pixels, (std::vector<std::uint32_t>{0x000000, 0xFF2918, 0x00FF00, 0xFF2919,
                                                      0xFF2919, 0xFF2918}));
  EXPECT_EQ(image.BottomLeftColor(), 0xFF2919u);
}

// Offsets in the small files: file size at 2, pixel offset at 10, info header size at 14, width
// at 18, height at 22, bits at 28, compression at 30, image size at 34, colours used at 46.
Bytes Small24() {
  // 54 header bytes plus two padded rows of 12 bytes make 78 bytes.
  return media_test::MakeBmp24(3, 2, kColours);
}
Bytes Small8() {
  // Four palette entries take 16 bytes, so the pixels start at byte 70. Two 3-pixel rows padded to
  // 4 bytes each make 78 bytes in all.
  return media_test::MakeBmp8(3, 2, {0, 1, 2, 3, 3, 1}, {0, 1, 2, 3});
}

struct BadBmp {
  const char* Name;
  std::function<Bytes()> Make;
  const char* Message;
};
// Test names in failure reports instead of a dump of bytes.
void PrintTo(const BadBmp& c, std::ostream* os) {
  *os << c.Name;
}

// Each case damages one field of a valid file and leaves the rest consistent, so only the intended
// check can fire. Message only needs to appear inside the reader's text.
const BadBmp kBadBmps[] = {
    {"NotABitmap",
     [] {
       auto f = Small24();
       f[0] = 'P';
       return f;
     },
     "no \"BM\" signature"},
    {"TruncatedHeader",
     [] {
       auto f = Small24();
       // The size field is updated to 30, so the file-size check passes and the header ending
       // before byte 54 is the fault.
       f.resize(30);
       PutLe32(f, 2, 30);
       return f;
     },
     "file ends inside the info header"},
    {"FileSizeFieldWrong",
     [] {
       auto f = Small24();
       PutLe32(f, 2, 1000);
       return f;
     },
     "header declares a 1000-byte file but it has 78 bytes"},
    {"OtherInfoHeader",
     [] {
       auto f = Small24();
       PutLe32(f, 14, 12);
       return f;
     },
     "info header of 12 bytes (40 expected)"},
    {"ZeroWidth",
     [] {
       auto f = Small24();
       PutLe32(f, 18, 0);
       return f;
     },
     "width 0"},
    {"TopDownRows",
     [] {
       auto f = Small24();
       PutLe32(f, 22, static_cast<std::uint32_t>(-2));
       return f;
     },
     "top-down"},
    {"SixteenBits",
     [] {
       auto f = Small24();
       PutLe16(f, 28, 16);
       return f;
     },
     "16 bits per pixel"},
    {"Compressed",
     [] {
       auto f = Small8();
       PutLe32(f, 30, 1);
       return f;
     },
     "compression 1"},
    {"ImageSizeWrong",
     [] {
       auto f = Small24();
       // The real pixel data is 2 rows × 12 bytes = 24.
       PutLe32(f, 34, 18);
       return f;
     },
     "image size field 18 does not match the 24 bytes"},
    {"PaletteCountTooLarge",
     [] {
       auto f = Small8();
       PutLe32(f, 46, 300);
       return f;
     },
     "palette of 300 entries (at most 256)"},
    {"PaletteInA24BitFile",
     [] {
       auto f = Small24();
       PutLe32(f, 46, 4);
       return f;
     },
     "24-bit picture with a palette of 4 entries"},
    {"PixelOffsetPastEnd",
     [] {
       auto f = Small24();
       // 70 + 24 = 94, which is past the 78-byte file.
       PutLe32(f, 10, 70);
       return f;
     },
     "pixel data at byte 70 of 24 bytes runs past the end of the 78-byte file"},
    {"PixelOffsetInsidePalette",
     [] {
       auto f = Small8();
       // Byte 60 falls inside the palette, which runs from 54 to 70.
       PutLe32(f, 10, 60);
       return f;
     },
     "pixel data at byte 60 overlaps the headers and palette, which end at 70"},
    {"PixelDataCut",
     [] {
       auto f = Small24();
       f.resize(70);
       // The headers stay intact, but 54 + 24 = 78 bytes are needed.
       PutLe32(f, 2, 70);
       return f;
     },
     "runs past the end of the 70-byte file"},
    {"IndexBeyondPalette",
     [] {
       auto f = Small8();
       // Byte 70 is the first stored pixel. Because rows run bottom-up, that is x 0 of the bottom
       // row, y 1.
       f[70] = 7;
       return f;
     },
     "pixel (0, 1) uses palette entry 7 of a 4-entry palette"},
};

class BmpReaderRejects : public testing::TestWithParam<BadBmp> {};

// The reader must throw MediaError. Any other exception escapes and fails the test as well.
TEST_P(BmpReaderRejects, NamingTheFault) {
  const Bytes file = GetParam().Make();
  try {
    media::ReadBmp(file);
    FAIL() << "accepted";
  } catch (const media::MediaError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().Message), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BmpReaderRejects, testing::ValuesIn(kBadBmps),
                         [](const auto& info) { return std::string(info.param.Name); });

// Builds the picture framing: the length byte 7, the class name, then the bitmap's length as 32
// bits, 12 bytes in all before the file.
Bytes Wrapped(const Bytes& bmp) {
  Bytes d = {7, 'T', 'B', 'i', 't', 'm', 'a', 'p'};
  media_test::AppendLe32(d, static_cast<std::uint32_t>(bmp.size()));
  d.insert(d.end(), bmp.begin(), bmp.end());
  return d;
}

TEST(PictureData, UnwrapsTheFileBehindClassNameAndLength) {
  const Bytes bmp = Small24();
  const Bytes data = Wrapped(bmp);
  const auto file = media::UnwrapPictureData(data);
  EXPECT_EQ(Bytes(file.begin(), file.end()), bmp);
  // The result must point into data, so it stays valid only while data lives.
  EXPECT_EQ(file.data(), data.data() + 12) << "a view into the data, not a copy";
}

TEST(PictureData, RejectsOtherClassesAndWrongLengths) {
  const struct {
    std::function<Bytes()> Make;
    const char* Message;
  } cases[] = {
      {[] {
         auto d = Wrapped(Small24());
         d[1] = 'X';
         return d;
       },
       "picture class \"XBitmap\" is not \"TBitmap\""},
      {[] {
         auto d = Wrapped(Small24());
         // Drops the last bitmap byte while the length field still says 78.
         d.pop_back();
         return d;
       },
       "bitmap length 78 but 77 bytes follow"},
      {[] {
         return Bytes{7, 'T', 'B', 'i'};
       },
       "file ends inside the class name"},
      {[] { return Bytes{}; }, "file ends inside the class name"},
  };
  for (const auto& c : cases) {
    const Bytes data = c.Make();
    try {
      media::UnwrapPictureData(data);
      ADD_FAILURE() << "accepted: " << c.Message;
    } catch (const media::MediaError& e) {
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
