// Every media file, read through the lookup of the media built into the program, against the
// numbers it must have: sizes, rates, sample counts, chunk layout, frame headers, picture headers,
// transparent pixels and the window description's properties.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "MediaTestFiles.h"
#include "media/BmpFile.h"
#include "media/FormDescription.h"
#include "media/MediaError.h"
#include "media/MpegFrame.h"
#include "media/Resources.h"
#include "media/WaveFile.h"

namespace {

using media::ResourceType;
using media_test::Bytes;
using media_test::Le16;
using media_test::Le32;
using media_test::Text;

// Returns an empty span when the name is not embedded and records a non-fatal failure, so the test
// carries on. Each caller therefore checks the size with an ASSERT before reading offsets.
std::span<const std::uint8_t> Lookup(const std::string& name, ResourceType type) {
  const auto found = media::LookupResource(name, type);
  if (!found) ADD_FAILURE() << name << " is not embedded";
  return found.value_or(std::span<const std::uint8_t>());
}

// One row of the sound table. FormatSize is the length of the "fmt " chunk's body, and it fixes
// where every later chunk begins. DataSize is the "data" chunk's declared length, without any pad
// byte.
struct ExpectedSound {
  const char* Name;
  std::uint16_t FormatTag;
  std::uint32_t Rate;
  std::uint32_t Samples;  // the fact count
  std::uint32_t Milliseconds;
  std::uint32_t FormatSize;
  std::uint32_t DataSize;
};
// Test names in failure reports instead of a dump of bytes.
void PrintTo(const ExpectedSound& c, std::ostream* os) {
  *os << c.Name;
}

// 8-bit PCM holds one byte per sample; the bark's data size is its own.
constexpr std::uint16_t kPcm = 1, kMp3 = 0x55;
// For the 8-bit mono PCM rows, DataSize equals Samples. IDR_WAVE_GATO has a 16-byte format chunk,
// the other PCM rows have 18 bytes, and IDR_WAVE_CAO has 30. IDR_WAVE_CAO's data size of 1975
// bears no relation to its 8710 samples.
const ExpectedSound kSounds[] = {
    {"IDR_WAVE1", kPcm, 22050, 49844, 2260, 18, 49844},
    {"IDR_WAVE2", kPcm, 22050, 24924, 1130, 18, 24924},
    {"IDR_WAVE3", kPcm, 22050, 19700, 893, 18, 19700},
    {"IDR_WAVE4", kPcm, 22050, 41563, 1885, 18, 41563},
    {"IDR_WAVE5", kPcm, 22050, 6971, 316, 18, 6971},
    {"IDR_WAVE6", kPcm, 22050, 1240, 56, 18, 1240},
    {"IDR_WAVE7", kPcm, 22050, 7461, 338, 18, 7461},
    {"IDR_WAVE8", kPcm, 22050, 53060, 2406, 18, 53060},
    {"IDR_WAVE9", kPcm, 22050, 5114, 232, 18, 5114},
    {"IDR_WAVE10", kPcm, 22050, 7413, 336, 18, 7413},
    {"IDR_WAVE11", kPcm, 22050, 3704, 168, 18, 3704},
    {"IDR_WAVE12", kPcm, 22050, 20570, 933, 18, 20570},
    {"IDR_WAVE13", kPcm, 22050, 5143, 233, 18, 5143},
    {"IDR_WAVE14", kPcm, 22050, 12840, 582, 18, 12840},
    {"IDR_WAVE_TCHA", kPcm, 22050, 32071, 1454, 18, 32071},
    {"IDR_WAVE_GATO", kPcm, 11025, 17916, 1625, 16, 17916},
    {"IDR_WAVE_CAO", kMp3, 11025, 8710, 790, 30, 1975},
};

// The sounds whose data chunk has odd length and so carries a pad byte.
const std::set<std::string> kPadded = {"IDR_WAVE4",  "IDR_WAVE5",     "IDR_WAVE7",   "IDR_WAVE10",
                                       "IDR_WAVE13", "IDR_WAVE_TCHA", "IDR_WAVE_CAO"};

class SoundConformance : public testing::TestWithParam<ExpectedSound> {};

// Checks the same file twice: first by raw offsets, independent of the reader, then through
// media::ReadWave. A reader bug that shifted offsets therefore cannot hide behind matching
// expectations.
TEST_P(SoundConformance, LayoutAndFieldsAsRequired) {
  const ExpectedSound& s = GetParam();
  const auto file = Lookup(s.Name, ResourceType::Wave);
  ASSERT_FALSE(file.empty());
  // The embedded copy must equal the file under assets/ byte for byte, so the two cannot drift
  // apart.
  EXPECT_EQ(Bytes(file.begin(), file.end()), media_test::ReadAsset(std::string(s.Name) + ".wav"))
      << "embedded bytes differ from assets/";

  // The layout, read straight from the bytes: RIFF/WAVE, then "fmt ", "fact", "data" in order.
  ASSERT_GE(file.size(), 44u);
  EXPECT_EQ(Text(file, 0, 4), "RIFF");
  // The RIFF size field excludes its own 8-byte header. For IDR_WAVE_GATO that is 20 + 16 + 12 + 8
  // + 17916 = 17972 bytes in all, so the field holds 17964.
  EXPECT_EQ(Le32(file, 4) + 8u, file.size()) << "RIFF length covers the whole file";
  EXPECT_EQ(Text(file, 8, 4), "WAVE");
  EXPECT_EQ(Text(file, 12, 4), "fmt ");
  EXPECT_EQ(Le32(file, 16), s.FormatSize);
  // 12 bytes of RIFF header plus the 8-byte "fmt " chunk header put the format body at byte 20.
  // The "fact" chunk follows it, for example at byte 38 for an 18-byte format.
  const std::size_t fact = 20 + s.FormatSize;
  EXPECT_EQ(Text(file, fact, 4), "fact");
  EXPECT_EQ(Le32(file, fact + 4), 4u);
  EXPECT_EQ(Le32(file, fact + 8), s.Samples);
  // The "fact" chunk is an 8-byte header plus its 4-byte sample count, so "data" starts 12 bytes
  // later, for example at byte 50.
  const std::size_t data = fact + 12;
  EXPECT_EQ(Text(file, data, 4), "data");
  EXPECT_EQ(Le32(file, data + 4), s.DataSize);
  const bool padded = kPadded.count(s.Name) == 1;
  // The kPadded list and the parity of DataSize must agree, so adding a sound means updating both.
  // For example, IDR_WAVE4's 41563 is odd, so it is listed.
  EXPECT_EQ(s.DataSize % 2 == 1, padded);
  // Nothing may follow the data chunk except at most the one pad byte.
  EXPECT_EQ(file.size(), data + 8 + s.DataSize + (padded ? 1 : 0));
  if (padded) {
    EXPECT_EQ(file.back(), 0) << "the pad byte is zero";
  }

  // The same through the reader, which checks them all again.
  const media::WaveFile w = media::ReadWave(file);
  EXPECT_EQ(w.FormatTag, s.FormatTag);
  EXPECT_EQ(w.Channels, 1);
  EXPECT_EQ(w.SampleRate, s.Rate);
  EXPECT_EQ(w.BlockAlign, 1);
  EXPECT_EQ(w.FactSamples, s.Samples);
  EXPECT_EQ(w.Data.size(), s.DataSize);
  EXPECT_EQ(w.DataWithPad.size(), s.DataSize + (padded ? 1u : 0u));
  // Checks the table's duration against its own rate and sample count. For IDR_WAVE_GATO, 1000 ×
  // 17916 / 11025 = 1625.03, which rounds to 1625.
  EXPECT_EQ(std::lround(1000.0 * s.Samples / s.Rate), s.Milliseconds);
  if (s.FormatTag == kPcm) {
    EXPECT_EQ(w.BitsPerSample, 8);
    EXPECT_EQ(w.BytesPerSecond, s.Rate) << "one byte per sample";
    // Only an 18-byte format body has the extra-size word; it sits at byte 36, just after the 16
    // basic bytes that start at 20.
    if (s.FormatSize == 18) {
      EXPECT_EQ(Le16(file, 36), 0) << "zero extra-size word";
    }
  }
}

// The parameter's Name becomes the test name, so each table name must stay a valid identifier and
// be unique.
INSTANTIATE_TEST_SUITE_P(EverySound, SoundConformance, testing::ValuesIn(kSounds),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(BarkConformance, MpegLayer3FormatFields) {
  const auto file = Lookup("IDR_WAVE_CAO", ResourceType::Wave);
  // The last field read is the 16-bit value at byte 48, so 50 bytes are needed.
  ASSERT_GE(file.size(), 50u);
  // MPEGLAYER3WAVEFORMAT from byte 20: the basic format, then the five MPEG fields.
  EXPECT_EQ(Le16(file, 20), 0x55);    // format tag
  EXPECT_EQ(Le16(file, 22), 1);       // channels
  EXPECT_EQ(Le32(file, 24), 11025u);  // samples per second
  EXPECT_EQ(Le32(file, 28), 2500u);   // bytes per second
  EXPECT_EQ(Le16(file, 32), 1);       // block align
  EXPECT_EQ(Le16(file, 34), 0);       // bits per sample
  EXPECT_EQ(Le16(file, 36), 12);      // extra size
  EXPECT_EQ(Le16(file, 38), 1);       // identifier
  EXPECT_EQ(Le32(file, 40), 2u);      // flags
  EXPECT_EQ(Le16(file, 44), 260);     // block size
  EXPECT_EQ(Le16(file, 46), 2);       // frames per block
  EXPECT_EQ(Le16(file, 48), 1393);    // codec delay
}

// Parses the data with the pad byte included. Eight 156-byte frames (at the even indexes) and
// seven 104-byte frames add up to 1248 + 728 = 1976. That is one byte more than the declared 1975.
TEST(BarkConformance, FifteenUnpaddedFramesAlternatingAndCompletedByThePadByte) {
  const media::WaveFile w = media::ReadWave(Lookup("IDR_WAVE_CAO", ResourceType::Wave));
  const std::vector<media::MpegFrame> frames = media::ReadMpegFrames(w.DataWithPad);
  ASSERT_EQ(frames.size(), 15u);
  std::size_t total = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const media::MpegFrameHeader& h = frames[i].Header;
    SCOPED_TRACE("frame " + std::to_string(i + 1));
    EXPECT_EQ(h.Version, media::MpegVersion::kMpeg25);
    EXPECT_EQ(h.Layer, 3);
    EXPECT_FALSE(h.HasCrc);
    EXPECT_FALSE(h.Padding);
    EXPECT_TRUE(h.Mono);
    EXPECT_EQ(h.SampleRate, 11025u);
    // Frames alternate starting with the fast kind. With 15 frames, indexes 0 and 14 are both
    // even, so the first and last frames are fast.
    const bool fast = i % 2 == 0;  // 24 kbit/s first and last
    EXPECT_EQ(h.BitrateKbps, fast ? 24u : 16u);
    EXPECT_EQ(h.FrameBytes, fast ? 156u : 104u);
    // Frames must sit back to back with no gap or junk between them: each offset is the sum of the
    // sizes before it.
    EXPECT_EQ(frames[i].Offset, total);
    total += h.FrameBytes;
    // Each 260-byte block is one 24 + 16 kbit/s pair.
    if (!fast) {
      // Checked after each slow frame, when a fast/slow pair is complete. For example, 156 + 104 =
      // 260 after frame 2, and 520 after frame 4.
      EXPECT_EQ(total % 260, 0u);
    }
  }
  EXPECT_EQ(total, 1976u);
  EXPECT_EQ(w.Data.size() + 1, total) << "the declared data stops one byte short";
  // Without the pad byte the last frame is incomplete.
  EXPECT_THROW(media::ReadMpegFrames(w.Data), media::MediaError);
}

// One bitmap expectation. Control is the child's name in the window description, and File is the
// asset it must match. GroundPixels is how many pixels have exactly the Ground colour.
struct ExpectedPicture {
  const char* Control;
  const char* File;
  int Width, Height, Bits;
  std::uint32_t FileSize, PixelOffset;
  std::uint32_t Ground;  // 0xRRGGBB
  std::size_t GroundPixels;
};
// Test names in failure reports instead of a dump of bytes.
void PrintTo(const ExpectedPicture& c, std::ostream* os) {
  *os << c.Control;
}

// The numbers are tied together: for imgCao, 54 + 724 × 302 = 218702; for imgGato, 1078 + 252 ×
// 236 = 60550.
const ExpectedPicture kPictures[] = {
    {"imgCao", "imgCao.bmp", 241, 302, 24, 218702, 54, 0xFE2F1E, 22789},
    {"imgGato", "imgGato.bmp", 250, 236, 8, 60550, 1078, 0xFF2918, 19278},
};

// Throws instead of returning null, so a missing child fails the calling test with an uncaught
// exception.
const media::ObjectDescription& Child(const media::ObjectDescription& form, const char* name) {
  for (const auto& c : form.Children)
    if (c.Name == name) return c;
  throw std::runtime_error(std::string("no child ") + name);
}

// Parses the whole window description on every call. It checks the 12-byte framing before handing
// the bitmap file back as an owned copy.
Bytes PictureFromForm(const char* control) {
  const media::ObjectDescription form =
      media::ParseFormDescription(Lookup("TFORM1", ResourceType::FormDescription));
  const media::Property* p = Child(form, control).Find("Picture.Data");
  if (!p) throw std::runtime_error("no Picture.Data");
  const auto& data = std::get<media::BinaryData>(p->Value);
  // Framing: the class name behind its length byte, then the 32-bit file length.
  EXPECT_EQ(data.at(0), 7);
  EXPECT_EQ(Text(data, 1, 7), "TBitmap");
  // The length field excludes the 12 framing bytes: 1 length byte, 7 name bytes and 4 length
  // bytes.
  EXPECT_EQ(Le32(data, 8) + 12u, data.size());
  const auto file = media::UnwrapPictureData(data);
  return Bytes(file.begin(), file.end());
}

class PictureConformance : public testing::TestWithParam<ExpectedPicture> {};

// Reads the headers at fixed offsets: a 14-byte file header, then the 40-byte info header from
// byte 14.
TEST_P(PictureConformance, HeadersAndLayout) {
  const ExpectedPicture& p = GetParam();
  const Bytes file = PictureFromForm(p.Control);
  EXPECT_EQ(file, media_test::ReadAsset(p.File)) << "the window carries the file in assets/";
  ASSERT_EQ(file.size(), p.FileSize);
  EXPECT_EQ(Text(file, 0, 2), "BM");
  EXPECT_EQ(Le32(file, 2), p.FileSize);
  EXPECT_EQ(Le32(file, 10), p.PixelOffset);
  EXPECT_EQ(Le32(file, 14), 40u) << "40-byte info header";
  EXPECT_EQ(static_cast<std::int32_t>(Le32(file, 18)), p.Width);
  EXPECT_EQ(static_cast<std::int32_t>(Le32(file, 22)), p.Height) << "positive: bottom-up rows";
  EXPECT_EQ(Le16(file, 26), 1);
  EXPECT_EQ(Le16(file, 28), p.Bits);
  EXPECT_EQ(Le32(file, 30), 0u) << "uncompressed";
  EXPECT_EQ(Le32(file, 38), 0u) << "horizontal resolution";
  EXPECT_EQ(Le32(file, 42), 0u) << "vertical resolution";
  // Rows are padded to a multiple of 4 bytes. For imgCao, 241 × 24 / 8 = 723 rounds up to 724. For
  // imgGato, 250 rounds up to 252.
  const std::uint32_t stride = (p.Width * p.Bits / 8 + 3) / 4 * 4;
  EXPECT_EQ(p.PixelOffset + stride * p.Height, p.FileSize) << "rows padded to 4 bytes";
  if (p.Bits == 8) {
    const std::uint32_t used = Le32(file, 46);
    EXPECT_TRUE(used == 0 || used == 256) << used;
    // 54 header bytes plus 256 four-byte palette entries is 1078.
    EXPECT_EQ(p.PixelOffset, 54u + 256 * 4) << "256-entry palette";
  }
}

// Compares the reader's pixels with the expected ground colour. It then checks, by raw bytes, that
// storage is bottom-up, and floods the ground region to prove it is one piece that surrounds the
// picture.
TEST_P(PictureConformance, GroundIsOneEdgeJoinedRegionOfTheExactColourAndCount) {
  const ExpectedPicture& p = GetParam();
  const Bytes file = PictureFromForm(p.Control);
  const media::BmpImage image = media::ReadBmp(file);
  ASSERT_EQ(image.Width, p.Width);
  ASSERT_EQ(image.Height, p.Height);
  EXPECT_EQ(image.BitsPerPixel, p.Bits);
  EXPECT_EQ(image.BottomLeftColor(), p.Ground);

  // The first stored pixel is the bottom-left one: rows really run bottom-up.
  if (p.Bits == 24) {
    // The 24-bit pixels are stored blue, green, red. Reading them as little-endian gives 0xRRGGBB,
    // the same form as Ground.
    EXPECT_EQ(file[p.PixelOffset] | file[p.PixelOffset + 1] << 8 | file[p.PixelOffset + 2] << 16,
              static_cast<int>(p.Ground));
  } else {
    EXPECT_EQ(file[p.PixelOffset], 128) << "the ground is palette entry 128";
  }

  std::size_t ofColour = 0;
  // The bool from the comparison adds 0 or 1.
  for (const std::uint32_t c : image.Pixels) ofColour += c == p.Ground;
  EXPECT_EQ(ofColour, p.GroundPixels);

  // Flood the ground from the bottom-left corner: it must reach every pixel of its colour (no
  // pixel of the animal has it) and touch all four edges (it surrounds the animal).
  const int w = image.Width, h = image.Height;
  // Pixels are indexed y × w + x, with row 0 at the top, so the bottom-left pixel is (0, h − 1).
  // This matches where BottomLeftColor gets its value.
  std::vector<bool> seen(image.Pixels.size());
  std::deque<std::pair<int, int>> todo = {{0, h - 1}};
  // Each pixel is marked when it is queued, not when it is popped, so it enters the queue at most
  // once. That lets region count the pixels in the region exactly.
  seen[(h - 1) * w] = true;
  std::size_t region = 0;
  bool top = false, bottom = false, left = false, right = false;
  while (!todo.empty()) {
    const auto [x, y] = todo.front();
    todo.pop_front();
    ++region;
    // The comma operator runs all four updates. Each flag becomes true once any pixel of the
    // region touches that edge.
    top |= y == 0, bottom |= y == h - 1, left |= x == 0, right |= x == w - 1;
    const int dx[] = {1, -1, 0, 0}, dy[] = {0, 0, 1, -1};
    for (int k = 0; k < 4; ++k) {
      const int nx = x + dx[k], ny = y + dy[k];
      if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
      const std::size_t i = static_cast<std::size_t>(ny) * w + nx;
      if (!seen[i] && image.Pixels[i] == p.Ground) {
        seen[i] = true;
        todo.emplace_back(nx, ny);
      }
    }
  }
  // The flood only visits ground-coloured pixels, and ofColour already equals GroundPixels. So
  // equality here means no ground-coloured pixel lies outside the connected region.
  EXPECT_EQ(region, p.GroundPixels) << "the ground is one 4-connected region";
  EXPECT_TRUE(top && bottom && left && right);
}

INSTANTIATE_TEST_SUITE_P(BothAnimals, PictureConformance, testing::ValuesIn(kPictures),
                         [](const auto& info) { return std::string(info.param.Control); });

// Palette entries start at byte 54 and are stored blue, green, red, reserved. Red 255, green 41,
// blue 24 is imgGato's ground 0xFF2918, so only entry 128 may hold it.
TEST(PictureConformance, CatPaletteEntry128IsTheOnlyOneOfTheGroundColour) {
  const Bytes file = PictureFromForm("imgGato");
  ASSERT_EQ(file.size(), 60550u);
  for (int i = 0; i < 256; ++i) {
    const std::size_t at = 54 + 4 * i;  // blue, green, red, reserved
    const bool ground = file[at + 2] == 255 && file[at + 1] == 41 && file[at] == 24;
    EXPECT_EQ(ground, i == 128) << "palette entry " << i;
  }
}

// An icon file starts with a 6-byte directory header and one 16-byte entry, so the single image
// begins at byte 22.
TEST(IconConformance, One32x32ImageOf8BitsWithAnAllZeroMask) {
  const Bytes ico = media_test::ReadAsset("MAINICON.ico");
  ASSERT_GE(ico.size(), 22u);
  EXPECT_EQ(Le16(ico, 0), 0);  // reserved
  EXPECT_EQ(Le16(ico, 2), 1);  // type: icon
  EXPECT_EQ(Le16(ico, 4), 1);  // one image
  EXPECT_EQ(ico[6], 32);
  EXPECT_EQ(ico[7], 32);
  EXPECT_EQ(ico[8], 0) << "colour count 0 stands for 256";
  // Colour planes.
  EXPECT_EQ(Le16(ico, 10), 1);
  // Bits per pixel.
  EXPECT_EQ(Le16(ico, 12), 8);
  const std::uint32_t size = Le32(ico, 14), offset = Le32(ico, 18);
  EXPECT_EQ(offset, 22u);
  EXPECT_EQ(offset + size, ico.size());

  // The lookup gives the image behind the directory, as a Windows icon resource holds it.
  const auto image = Lookup("MAINICON", ResourceType::Icon);
  ASSERT_EQ(image.size(), size);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), ico.begin() + offset));
  constexpr std::size_t kPalette = 256 * 4, kColour = 32 * 32, kMask = 32 * 4;
  // 40 + 1024 + 1024 + 128 = 2216 bytes. There is one byte per colour pixel and a 1-bit mask whose
  // 32-pixel rows take 4 bytes each.
  ASSERT_EQ(image.size(), 40 + kPalette + kColour + kMask);
  EXPECT_EQ(Le32(image, 0), 40u);
  EXPECT_EQ(Le32(image, 4), 32u);
  EXPECT_EQ(Le32(image, 8), 64u) << "height counts the colour image and the mask";
  EXPECT_EQ(Le16(image, 12), 1);
  EXPECT_EQ(Le16(image, 14), 8);
  EXPECT_EQ(Le32(image, 16), 0u);
  const std::uint32_t used = Le32(image, 32);
  EXPECT_TRUE(used == 0 || used == 256) << used;
  const auto mask = image.subspan(40 + kPalette + kColour);
  // An all-zero mask leaves every pixel drawn from the colour image.
  EXPECT_TRUE(std::all_of(mask.begin(), mask.end(), [](std::uint8_t b) { return b == 0; }));
  // A face, not a flat square: the colour pixels use several palette entries.
  const auto colour = image.subspan(40 + kPalette, kColour);
  EXPECT_GE(std::set<std::uint8_t>(colour.begin(), colour.end()).size(), 8u);
}

using Value = media::PropertyValue;
using media::Identifier;
using media::IdentifierSet;

// One expected property. Expected holds both the alternative and the value, so a number where an
// identifier is expected also fails.
struct ExpectedProperty {
  const char* Object;
  const char* Name;
  Value Expected;
};

// Picture.Data is left out because its bytes are checked by the picture tests; its name is added
// to the allowed set further down.
const std::vector<ExpectedProperty> kProperties = {
    {"Form1", "Left", std::int64_t{-10}},
    {"Form1", "Top", std::int64_t{0}},
    {"Form1", "BorderIcons", IdentifierSet{}},
    {"Form1", "BorderStyle", Identifier{"bsNone"}},
    {"Form1", "ClientHeight", std::int64_t{696}},
    {"Form1", "ClientWidth", std::int64_t{1028}},
    {"Form1", "Color", Identifier{"clMaroon"}},
    {"Form1", "Font.Height", std::int64_t{-11}},
    {"Form1", "Font.Name", std::string("MS Sans Serif")},
    {"Form1", "KeyPreview", Identifier{"True"}},
    {"Form1", "WindowState", Identifier{"wsMaximized"}},
    {"Form1", "OnActivate", Identifier{"FormActivate"}},
    {"Form1", "OnClose", Identifier{"FormClose"}},
    {"Form1", "OnCreate", Identifier{"FormCreate"}},
    {"Form1", "OnKeyDown", Identifier{"FormKeyDown"}},
    {"Form1", "OnKeyPress", Identifier{"FormKeyPress"}},
    {"imgCao", "Left", std::int64_t{156}},
    {"imgCao", "Top", std::int64_t{59}},
    {"imgCao", "Width", std::int64_t{241}},
    {"imgCao", "Height", std::int64_t{302}},
    {"imgCao", "AutoSize", Identifier{"True"}},
    {"imgCao", "Transparent", Identifier{"True"}},
    {"imgCao", "OnMouseDown", Identifier{"imgCaoMouseDown"}},
    {"imgCao", "OnMouseMove", Identifier{"imgCaoMouseMove"}},
    {"imgGato", "Left", std::int64_t{431}},
    {"imgGato", "Top", std::int64_t{97}},
    {"imgGato", "Width", std::int64_t{250}},
    {"imgGato", "Height", std::int64_t{236}},
    {"imgGato", "AutoSize", Identifier{"True"}},
    {"imgGato", "ShowHint", Identifier{"False"}},
    {"imgGato", "Transparent", Identifier{"True"}},
    {"imgGato", "Visible", Identifier{"False"}},
    {"imgGato", "OnMouseDown", Identifier{"imgGatoMouseDown"}},
    {"imgGato", "OnMouseMove", Identifier{"imgGatoMouseMove"}},
};

// Checks the window's tree shape, each listed property's value, and that no unlisted property
// exists.
TEST(WindowDescriptionConformance, ExactlyTheWindowAndItsTwoPictures) {
  const auto text = Lookup("TFORM1", ResourceType::FormDescription);
  EXPECT_EQ(Bytes(text.begin(), text.end()), media_test::ReadAsset("TFORM1"));
  const media::ObjectDescription form = media::ParseFormDescription(text);
  EXPECT_EQ(form.Name, "Form1");
  EXPECT_EQ(form.ClassName, "TForm1");
  ASSERT_EQ(form.Children.size(), 2u);
  EXPECT_EQ(form.Children[0].Name, "imgCao");
  EXPECT_EQ(form.Children[1].Name, "imgGato");
  for (const auto& c : form.Children) {
    EXPECT_EQ(c.ClassName, "TImage");
    EXPECT_TRUE(c.Children.empty());
  }

  std::map<std::string, std::set<std::string>> expectedNames;
  for (const ExpectedProperty& p : kProperties) {
    const media::ObjectDescription& o =
        std::string(p.Object) == "Form1" ? form : Child(form, p.Object);
    const media::Property* found = o.Find(p.Name);
    ASSERT_NE(found, nullptr) << p.Object << "." << p.Name;
    // Compares with the variant's ==, which requires the same alternative as well as an equal
    // value.
    EXPECT_TRUE(found->Value == p.Expected) << p.Object << "." << p.Name;
    // Collects each object's allowed names for the exact-set check below.
    expectedNames[p.Object].insert(p.Name);
  }
  expectedNames["imgCao"].insert("Picture.Data");
  expectedNames["imgGato"].insert("Picture.Data");
  // Nothing more than these: an extra property would be applied by the window framework too.
  for (const media::ObjectDescription* o : {&form, &form.Children[0], &form.Children[1]}) {
    std::set<std::string> names;
    for (const auto& p : o->Properties) names.insert(p.Name);
    EXPECT_EQ(names, expectedNames[o->Name]) << o->Name;
  }
}

// Every sound in kSounds, plus the window description and icon, must be found by lookup. The
// assets folder must hold exactly those 21 files: 17 sounds plus 4 others, no more and no fewer.
TEST(EmbeddedMedia, EveryNameThePlayScreenUsesIsFoundAndEveryAssetIsAccountedFor) {
  std::set<std::string> expectedFiles = {"TFORM1", "MAINICON.ico", "imgCao.bmp", "imgGato.bmp"};
  for (const ExpectedSound& s : kSounds) {
    EXPECT_TRUE(media::LookupResource(s.Name, ResourceType::Wave)) << s.Name;
    expectedFiles.insert(std::string(s.Name) + ".wav");
  }
  EXPECT_TRUE(media::LookupResource("TFORM1", ResourceType::FormDescription));
  EXPECT_TRUE(media::LookupResource("MAINICON", ResourceType::Icon));
  const auto names = media_test::AssetNames();
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expectedFiles);
}

// Names match without regard to case and must match whole. IDR_WAVE_GAT, a prefix, and IDR_WAVE15,
// just past the table, both miss. The same name under another type also misses.
TEST(EmbeddedMedia, LookupIsByNameAndTypeWithoutRegardToCase) {
  const auto upper = media::LookupResource("IDR_WAVE_GATO", ResourceType::Wave);
  const auto lower = media::LookupResource("idr_wave_gato", ResourceType::Wave);
  ASSERT_TRUE(upper && lower);
  // Equal data pointers show that both spellings resolve to the same embedded bytes, not to two
  // copies.
  EXPECT_EQ(upper->data(), lower->data());
  EXPECT_FALSE(media::LookupResource("IDR_WAVE0", ResourceType::Wave));
  EXPECT_FALSE(media::LookupResource("IDR_WAVE15", ResourceType::Wave));
  EXPECT_FALSE(media::LookupResource("IDR_WAVE_GAT", ResourceType::Wave));
  EXPECT_FALSE(media::LookupResource("TFORM1", ResourceType::Wave));
  EXPECT_FALSE(media::LookupResource("IDR_WAVE1", ResourceType::FormDescription));
  EXPECT_FALSE(media::LookupResource("TFORM1", ResourceType::Icon));
  EXPECT_FALSE(media::LookupResource("imgCao", ResourceType::Wave));
}

}  // namespace
