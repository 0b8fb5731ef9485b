// Transparent drawing of pictures and the composition of frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <vector>

#include "vcl/Bitmap.h"
#include "vcl/FramePlan.h"
#include "vcl/Painter.h"

using namespace vcl;

namespace {

// The key colour the tests expect drawing to leave out; the cases below use colours one level off
// it in a single channel to show that only an exact match is skipped.
constexpr Pixel kClear = 0xFE2F1E;  // 254, 47, 30
// Every canvas starts filled with this, so a pixel still holding it afterwards was never drawn.
constexpr Pixel kGround = 0x123456;

// Owns the pixel storage and a FrameBuffer that views it with the stride equal to the width;
// pixels is declared before frame, so it is built first and pixels.data() is valid when frame
// takes it.
struct Canvas {
  Canvas(int w, int h)
      : pixels(static_cast<std::size_t>(w) * h, kGround), frame{pixels.data(), w, h, w} {}
  // Row-major lookup through the stride; on a 4-wide canvas, (1, 2) reads index 2 * 4 + 1 = 9.
  Pixel At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * frame.Stride + x]; }
  std::vector<Pixel> pixels;
  FrameBuffer frame;
};

// The transparent colour comes from the picture's bottom-left pixel, and a pixel is skipped only
// when it equals that colour exactly.
TEST(TransparentDrawingTest, LeavesOutExactlyTheBottomLeftColour) {
  struct Case {
    Pixel color;
    bool drawn;
  };
  // Each case pairs a colour for the top-left pixel with whether a transparent draw should put it
  // on the canvas.
  const Case cases[] = {
      {kClear, false},  {0xFF2F1E, true},  // red one level up
      {0xFD2F1E, true},                    // red one level down
      {0xFE301E, true},                    // green one level up
      {0xFE2F1D, true},                    // blue one level down
      {0x000000, true}, {0xFFFFFF, true},
  };
  for (const auto& c : cases) {
    // Top row: the pixel under test; bottom row: the transparent colour's source.
    TBitmap bitmap(2, 2, {c.color, 0xABCDEF, kClear, 0x010203});
    Canvas canvas(4, 4);
    // The 2x2 picture lands at (1, 1) under a clip that covers the whole canvas, so picture (0,0)
    // goes to canvas (1,1), (1,0) to (2,1), (0,1) to (1,2) and (1,1) to (2,2).
    bitmap.Draw(canvas.frame, 1, 1, {0, 0, 4, 4}, true);
    EXPECT_EQ(canvas.At(1, 1), c.drawn ? c.color : kGround) << std::hex << c.color;
    EXPECT_EQ(canvas.At(2, 1), 0xABCDEFu);
    // The bottom-left source pixel is the key colour itself, so it is never drawn.
    EXPECT_EQ(canvas.At(1, 2), kGround);  // the bottom-left pixel itself
    EXPECT_EQ(canvas.At(2, 2), 0x010203u);
  }
}

// An opaque draw copies even the key-coloured pixels and builds no mask; the mask appears only
// after the first transparent draw.
TEST(TransparentDrawingTest, OpaqueDrawingCopiesEveryPixelAndTheMaskIsMadeOnceOnDemand) {
  TBitmap bitmap(2, 2, {kClear, 1, kClear, 2});
  Canvas canvas(2, 2);
  bitmap.Draw(canvas.frame, 0, 0, {0, 0, 2, 2}, false);
  EXPECT_FALSE(bitmap.HasMask());
  EXPECT_EQ(canvas.pixels, (std::vector<Pixel>{kClear, 1, kClear, 2}));
  bitmap.Draw(canvas.frame, 0, 0, {0, 0, 2, 2}, true);
  EXPECT_TRUE(bitmap.HasMask());
}

TEST(TransparentDrawingTest, ClipsToTheAreaAndTheFrameAtEverySide) {
  std::vector<Pixel> pixels(5 * 5, 0xAA0000);
  // Index 4 * 5 is row 4, column 0: the bottom-left pixel, which becomes the key.
  pixels[4 * 5] = kClear;  // bottom-left
  const TBitmap bitmap(5, 5, pixels);
  struct Case {
    int x, y;
    TRect clip;
    int expectedDrawn;
  };
  // Worked counts: at (-3, -3) only picture columns and rows 3 and 4 reach the 6x6 canvas, 2 * 2 =
  // 4; at (4, 4) only columns and rows 0 and 1 fit, again 4, and the key pixel in row 4 lies off
  // the canvas; the clip {1, 1, 3, 3} leaves 2 * 2; a clip with Left equal to Right has no width.
  const Case cases[] = {
      {0, 0, {0, 0, 6, 6}, 24},   // whole picture, less its one clear pixel
      {-3, -3, {0, 0, 6, 6}, 4},  // off the top-left of the frame
      {4, 4, {0, 0, 6, 6}, 4},    // off the bottom-right
      {0, 0, {1, 1, 3, 3}, 4},    // inside a small area
      {-10, 0, {0, 0, 6, 6}, 0},  // wholly outside
      {0, 0, {2, 2, 2, 5}, 0},    // empty area
  };
  for (const auto& c : cases) {
    Canvas canvas(6, 6);
    bitmap.Draw(canvas.frame, c.x, c.y, c.clip, true);
    const auto drawn = std::count(canvas.pixels.begin(), canvas.pixels.end(), Pixel{0xAA0000});
    EXPECT_EQ(drawn, c.expectedDrawn) << c.x << "," << c.y;
    // In no case does the key-coloured pixel reach the canvas.
    EXPECT_EQ(std::count(canvas.pixels.begin(), canvas.pixels.end(), kClear), 0);
  }
}

// A bottom-up 8-bit bitmap file with the given palette and rows (top row first).
std::vector<std::uint8_t> PaletteBmp(const std::vector<std::uint32_t>& palette,
                                     const std::vector<std::vector<std::uint8_t>>& rows) {
  // Writes the file in little-endian order, as the BMP format stores it.
  const int h = static_cast<int>(rows.size());
  const int w = static_cast<int>(rows[0].size());
  // Each row is padded to a multiple of 4 bytes; a width of 3 gives a stride of 4.
  const int stride = (w + 3) & ~3;
  // A 14-byte file header, a 40-byte info header and 256 four-byte palette entries, so the pixels
  // start at byte 1078.
  const std::uint32_t offset = 14 + 40 + 256 * 4;
  const std::uint32_t size = offset + stride * h;
  std::vector<std::uint8_t> f;
  auto u16 = [&f](unsigned v) {
    f.push_back(v & 0xFF);
    f.push_back((v >> 8) & 0xFF);
  };
  auto u32 = [&u16](std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  // File header: the signature, the total size, a reserved zero and the offset to the pixels.
  f.push_back('B');
  f.push_back('M');
  u32(size);
  u32(0);
  u32(offset);
  // Info header: its own size, width, and a positive height, which in BMP means the rows are
  // stored bottom-up.
  u32(40);
  u32(w);
  u32(h);
  // One plane at 8 bits per pixel, then compression 0 (uncompressed) and the size of the pixel
  // data.
  u16(1);
  u16(8);
  u32(0);
  u32(stride * h);
  // No resolution, and all 256 palette entries in use.
  u32(0);
  u32(0);
  u32(256);
  u32(0);
  for (int i = 0; i < 256; ++i) {
    // Entries past the given palette are written as black.
    const std::uint32_t c = i < static_cast<int>(palette.size()) ? palette[i] : 0;
    // Palette entries are stored blue, green, red, then a zero byte.
    f.push_back(c & 0xFF);
    f.push_back((c >> 8) & 0xFF);
    f.push_back((c >> 16) & 0xFF);
    f.push_back(0);
  }
  // The last row goes first because the file is bottom-up; padding bytes are zero.
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < stride; ++x) f.push_back(x < w ? rows[y][x] : 0);
  }
  return f;
}

// The bottom-left pixel is index 1, so the key is kClear; index 2 is also skipped because its
// colour matches, and index 3 is drawn because it is one level off. The top row gives kGround,
// 0xFE2F1F, 0x000000, and the bottom row kGround, 0x000000, 0xFE2F1F.
TEST(TransparentDrawingTest, APalettePictureIsMatchedByColourNotByIndex) {
  // Entries 1 and 2 share the clear colour; entry 3 is one level off it.
  const auto file = PaletteBmp({0x000000, kClear, kClear, 0xFE2F1F}, {{2, 3, 0}, {1, 0, 3}});
  const TBitmap bitmap = TBitmap::FromBmp(file);
  EXPECT_EQ(bitmap.TransparentColor(), kClear);
  Canvas canvas(3, 2);
  bitmap.Draw(canvas.frame, 0, 0, {0, 0, 3, 2}, true);
  EXPECT_EQ(canvas.pixels,
            (std::vector<Pixel>{kGround, 0xFE2F1F, 0x000000, kGround, 0x000000, 0xFE2F1F}));
}

TEST(FillRectTest, FillsOnlyTheAreaInsideTheFrame) {
  Canvas canvas(4, 3);
  // Clipped to the 4x3 frame, {-1, 1, 2, 9} becomes columns 0 to 1 and rows 1 to 2, so indices 4,
  // 5, 8 and 9 get the colour.
  FillRect(canvas.frame, {-1, 1, 2, 9}, 7);
  EXPECT_EQ(canvas.pixels, (std::vector<Pixel>{kGround, kGround, kGround, kGround, 7, 7, kGround,
                                               kGround, 7, 7, kGround, kGround}));
  FillRect(canvas.frame, {0, 0, 4, 3}, 9);
  EXPECT_EQ(std::count(canvas.pixels.begin(), canvas.pixels.end(), Pixel{9}), 12);
}

// Composed holds each picture clipped to the areas, with overlapping ones merged into their
// bounding box; Solid holds the rest of the areas in the given colour.
TEST(FramePlanTest, SplitsAreasIntoPicturePartsAndSolidRestWithoutOverlapOrGap) {
  struct Case {
    const char* label;
    std::vector<TRect> areas;
    std::vector<TRect> pictures;
    std::vector<TRect> composed;  // expected, in order
  };
  const Case cases[] = {
      {"no picture", {{0, 0, 40, 30}}, {}, {}},
      {"a picture inside", {{0, 0, 40, 30}}, {{10, 5, 20, 15}}, {{10, 5, 20, 15}}},
      {"a picture over the edge", {{0, 0, 40, 30}}, {{-5, 20, 10, 40}}, {{0, 20, 10, 30}}},
      {"a picture over the whole area", {{5, 5, 10, 10}}, {{0, 0, 40, 30}}, {{5, 5, 10, 10}}},
      {"a picture elsewhere", {{0, 0, 10, 10}}, {{20, 20, 30, 30}}, {}},
      {"two overlapping pictures become one",
       {{0, 0, 40, 30}},
       {{2, 2, 10, 10}, {8, 8, 20, 12}},
       {{2, 2, 20, 12}}},
      {"a merge that reaches a third",
       {{0, 0, 40, 30}},
       {{0, 0, 4, 4}, {20, 0, 24, 4}, {2, 2, 22, 3}},
       {{0, 0, 24, 4}}},
      {"two apart stay apart",
       {{0, 0, 40, 30}},
       {{0, 0, 5, 5}, {30, 20, 35, 25}},
       {{0, 0, 5, 5}, {30, 20, 35, 25}}},
      {"two areas, one picture across both",
       {{0, 0, 20, 10}, {0, 20, 20, 30}},
       {{5, 5, 15, 25}},
       {{5, 5, 15, 10}, {5, 20, 15, 25}}},
      {"an empty area", {{3, 3, 3, 9}}, {{0, 0, 9, 9}}, {}},
  };
  constexpr Pixel kColor = 0x405060;
  for (const auto& c : cases) {
    const FramePlan plan = PlanFrame(c.areas, c.pictures, kColor);
    EXPECT_EQ(plan.Composed, c.composed) << c.label;
    // Every pixel of the areas is in exactly one part, and no part reaches outside them.
    std::vector<int> cover(50 * 50, 0);
    // Shifts coordinates by 5 so cells from -5 to 44 fit the 50x50 grid; solid and composed parts
    // are counted together, so any overlap between them also shows up as a count of 2.
    auto mark = [&](const TRect& r) {
      for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) ++cover[(y + 5) * 50 + (x + 5)];
    };
    for (const SolidArea& s : plan.Solid) {
      EXPECT_EQ(s.Color, kColor) << c.label;
      EXPECT_FALSE(s.Area.IsEmpty()) << c.label;
      mark(s.Area);
    }
    for (const TRect& r : plan.Composed) mark(r);
    // Every cell inside an area must be counted exactly once and every cell outside none, which
    // rules out gaps, overlaps and parts that reach past the areas.
    for (int y = -5; y < 45; ++y) {
      for (int x = -5; x < 45; ++x) {
        const bool inArea = std::any_of(c.areas.begin(), c.areas.end(), [&](const TRect& a) {
          return a.Contains({x, y});
        });
        ASSERT_EQ(cover[(y + 5) * 50 + (x + 5)], inArea ? 1 : 0)
            << c.label << " at " << x << "," << y;
      }
    }
  }
}

// MarkArea may leave its areas in any order, so both lists are sorted by (Left, Top, Right,
// Bottom) before they are compared.
std::vector<TRect> Sorted(std::vector<TRect> v) {
  std::sort(v.begin(), v.end(), [](const TRect& a, const TRect& b) {
    return std::tie(a.Left, a.Top, a.Right, a.Bottom) < std::tie(b.Left, b.Top, b.Right, b.Bottom);
  });
  return v;
}

TEST(MarkAreaTest, MergesWhatOverlapsAndPastTheCapMergesTheNewAreaWithTheOldest) {
  // Squares of 5 far apart from each other; the last ones of the long lists lie next to the first.
  const auto apart = [](int i) { return TRect{100 + 10 * i, 100, 105 + 10 * i, 105}; };
  std::vector<TRect> eight, nine;
  for (int i = 0; i < 8; ++i) eight.push_back(apart(i));
  nine = eight;
  // Five pixels below the first square, so it overlaps nothing; as the ninth area, past the cap
  // the test expects of eight, it merges with the oldest into {100, 100, 105, 115}.
  nine.push_back({100, 110, 105, 115});  // below the first
  // The expected result: the other seven squares unchanged, plus the merged one.
  std::vector<TRect> nineMarked(eight.begin() + 1, eight.end());
  nineMarked.push_back({100, 100, 105, 115});
  struct Case {
    const char* label;
    std::vector<TRect> marks;
    std::vector<TRect> marked;
  };
  const Case cases[] = {
      {"one", {{0, 0, 10, 10}}, {{0, 0, 10, 10}}},
      {"two apart stay apart", {{0, 0, 5, 5}, {10, 0, 15, 5}}, {{0, 0, 5, 5}, {10, 0, 15, 5}}},
      {"edges that touch do not overlap",
       {{0, 0, 5, 5}, {5, 0, 9, 5}},
       {{0, 0, 5, 5}, {5, 0, 9, 5}}},
      {"two that overlap become one", {{0, 0, 10, 10}, {5, 5, 15, 15}}, {{0, 0, 15, 15}}},
      {"a merge that reaches a third",
       {{0, 0, 4, 4}, {20, 0, 24, 4}, {2, 2, 22, 3}},
       {{0, 0, 24, 4}}},
      {"an empty area marks nothing", {{3, 3, 3, 9}}, {}},
      {"as many as the cap stay apart", eight, eight},
      {"one past the cap merges with the oldest", nine, nineMarked},
  };
  for (const auto& c : cases) {
    std::vector<TRect> marked;
    for (const TRect& r : c.marks) MarkArea(marked, r);
    EXPECT_EQ(Sorted(marked), Sorted(c.marked)) << c.label;
  }
}

TEST(MarkAreaTest, AnyBurstOfMarksEndsInAtMostTheCapOfSeparateAreasCoveringEveryMark) {
  // Scattered marks, some overlapping, from a fixed sequence.
  std::uint32_t state = 12345;
  // A linear congruential generator with a fixed seed, so every run sees the same marks; it takes
  // the bits from 16 upward, reduced modulo the range.
  const auto next = [&state](int range) {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 16) % static_cast<std::uint32_t>(range));
  };
  // The counts fall just below, at and just past the cap, as well as far beyond it.
  for (int count : {1, 7, 8, 9, 20, 200}) {
    std::vector<TRect> marks, marked;
    for (int i = 0; i < count; ++i) {
      const int x = next(1000), y = next(700);
      // Widths and heights run from 1 to 40, so no mark is empty.
      marks.push_back({x, y, x + 1 + next(40), y + 1 + next(40)});
      MarkArea(marked, marks.back());
    }
    EXPECT_LE(marked.size(), kMaxMarkedAreas) << count;
    // No two areas left in the list may overlap.
    for (std::size_t i = 0; i < marked.size(); ++i)
      for (std::size_t j = i + 1; j < marked.size(); ++j)
        EXPECT_TRUE(Intersect(marked[i], marked[j]).IsEmpty()) << count << ": " << i << ", " << j;
    for (const TRect& m : marks) {
      // Each mark lies wholly inside one area: the areas never overlap, so the area that holds
      // its top-left corner must hold all of it.
      const auto holder = std::find_if(marked.begin(), marked.end(), [&](const TRect& a) {
        return a.Contains({m.Left, m.Top});
      });
      ASSERT_NE(holder, marked.end()) << count;
      // The intersection equals the mark only when the mark lies wholly inside the holding area.
      EXPECT_EQ(Intersect(*holder, m), m) << count;
    }
  }
}

TEST(ColorToPixelTest, SwapsTheRedAndBlueBytes) {
  // Maroon comes out with red in the high byte, as a Pixel stores it.
  EXPECT_EQ(ColorToPixel(clMaroon), 0x800000u);
  EXPECT_EQ(ColorToPixel(0xFE01FF), 0xFF01FEu);
  EXPECT_EQ(ColorToPixel(0x123456), 0x563412u);
}

}  // namespace
