// Frames into window surfaces of the pixel formats SDL hands out: straight into a 0x00RRGGBB
// surface, through a buffer and SDL's conversion into any other.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "platform/sdl/SurfacePainter.h"

namespace {

using sdlbackend::SurfaceFrame;

constexpr int kWidth = 6;  // an odd byte width for 3-byte pixels: rows padded
constexpr int kHeight = 4;
constexpr std::uint8_t kUntouched = 0x5A;

struct Surface {
  explicit Surface(std::uint32_t format) {
    s = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, SDL_BITSPERPIXEL(format), format);
    if (s) std::memset(s->pixels, kUntouched, static_cast<std::size_t>(s->pitch) * s->h);
  }
  ~Surface() { SDL_FreeSurface(s); }
  // The surface as 0x00RRGGBB, read back through SDL.
  std::vector<std::uint32_t> Colors() const {
    std::vector<std::uint32_t> out(kWidth * kHeight);
    SDL_ConvertPixels(kWidth, kHeight, s->format->format, s->pixels, s->pitch,
                      SDL_PIXELFORMAT_RGB888, out.data(), kWidth * 4);
    for (std::uint32_t& p : out) p &= 0xFFFFFF;
    return out;
  }
  bool Untouched(int x, int y) const {
    const auto* p =
        static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
    for (int i = 0; i < s->format->BytesPerPixel; ++i)
      if (p[i] != kUntouched) return false;
    return true;
  }
  SDL_Surface* s = nullptr;
};

TEST(SurfaceFrame, EachPixelFormatShowsTheFramesColoursInTheAreasSentOnly) {
  struct Case {
    std::uint32_t Format;
    bool Direct;    // composed in the surface itself
    int Tolerance;  // per channel, read back: 16-bit pixels keep 5 or 6 bits of each
  };
  const Case cases[] = {
      {SDL_PIXELFORMAT_RGB888, true, 0},    {SDL_PIXELFORMAT_ARGB8888, true, 0},
      {SDL_PIXELFORMAT_BGR888, false, 0},   {SDL_PIXELFORMAT_ABGR8888, false, 0},
      {SDL_PIXELFORMAT_RGBA8888, false, 0}, {SDL_PIXELFORMAT_RGB24, false, 0},
      {SDL_PIXELFORMAT_BGR24, false, 0},    {SDL_PIXELFORMAT_RGB565, false, 8},
  };
  const std::uint32_t colors[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0x000000};
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GetPixelFormatName(c.Format));
    Surface surface(c.Format);
    ASSERT_NE(surface.s, nullptr) << SDL_GetError();
    SurfaceFrame frame;
    SurfaceFrame::RequireConversionTo(*surface.s);
    const vcl::FrameBuffer buffer = frame.Begin(*surface.s);
    EXPECT_EQ(buffer.Pixels == surface.s->pixels, c.Direct);
    ASSERT_EQ(buffer.Width, kWidth);
    ASSERT_EQ(buffer.Height, kHeight);

    // Composed: columns 1-3 of rows 1-2, and one pixel of an area reaching past the corner.
    int i = 0;
    for (int y = 1; y < 3; ++y)
      for (int x = 1; x < 4; ++x) buffer.Row(y)[x] = colors[i++];
    buffer.Row(3)[5] = 0x00FFFF;
    const vcl::SolidArea solid[] = {{{4, 0, 6, 2}, 0xFF00FF}};
    const vcl::TRect composed[] = {{1, 1, 4, 3}, {5, 3, 9, 9}, {7, 0, 8, 1}};
    const std::span<const SDL_Rect> sent = frame.Put(*surface.s, solid, composed);

    ASSERT_EQ(sent.size(), 3u);  // the one wholly outside left out, the other clipped
    const SDL_Rect expected[] = {{4, 0, 2, 2}, {1, 1, 3, 2}, {5, 3, 1, 1}};
    for (std::size_t r = 0; r < 3; ++r) {
      EXPECT_EQ(sent[r].x, expected[r].x) << r;
      EXPECT_EQ(sent[r].y, expected[r].y) << r;
      EXPECT_EQ(sent[r].w, expected[r].w) << r;
      EXPECT_EQ(sent[r].h, expected[r].h) << r;
    }
    const std::vector<std::uint32_t> shown = surface.Colors();
    // The colour shown at (x, y), or what it was told from when within the tolerance.
    const auto at = [&](int x, int y, std::uint32_t want) {
      const std::uint32_t got = shown[static_cast<std::size_t>(y) * kWidth + x];
      for (int shift = 0; shift < 24; shift += 8) {
        const int d =
            static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF);
        if (d > c.Tolerance || d < -c.Tolerance) return got;
      }
      return want;
    };
    i = 0;
    for (int y = 1; y < 3; ++y)
      for (int x = 1; x < 4; ++x, ++i) EXPECT_EQ(at(x, y, colors[i]), colors[i]) << x << "," << y;
    EXPECT_EQ(at(5, 3, 0x00FFFF), 0x00FFFFu);
    for (int y = 0; y < 2; ++y)
      for (int x = 4; x < 6; ++x) EXPECT_EQ(at(x, y, 0xFF00FF), 0xFF00FFu) << x << "," << y;
    // Through a buffer, nothing outside the areas is written; a direct surface holds what was
    // composed there, which this frame left alone.
    for (const auto& [x, y] : {std::pair{0, 0}, {3, 0}, {0, 3}, {4, 3}, {5, 2}})
      EXPECT_TRUE(surface.Untouched(x, y)) << x << "," << y;
  }
}

TEST(SurfaceFrame, TheBufferOfAConvertedSurfaceKeepsItsContentsBetweenFrames) {
  Surface surface(SDL_PIXELFORMAT_RGB565);
  ASSERT_NE(surface.s, nullptr) << SDL_GetError();
  SurfaceFrame frame;
  frame.Begin(*surface.s).Row(0)[0] = 0x0000FF;
  const vcl::TRect first[] = {{0, 0, 1, 1}};
  frame.Put(*surface.s, {}, first);
  // The next frame composes elsewhere; sending the old pixel again shows it unchanged.
  frame.Begin(*surface.s).Row(2)[2] = 0xFF0000;
  const vcl::TRect second[] = {{0, 0, 1, 1}, {2, 2, 3, 3}};
  frame.Put(*surface.s, {}, second);
  const std::vector<std::uint32_t> shown = surface.Colors();
  EXPECT_EQ(shown[0], 0x0000FFu);
  EXPECT_EQ(shown[2 * kWidth + 2], 0xFF0000u);
}

TEST(SurfaceFrame, AFormatFramesCannotBeConvertedToIsRefusedWithSdlsReason) {
  Surface surface(SDL_PIXELFORMAT_INDEX8);
  ASSERT_NE(surface.s, nullptr) << SDL_GetError();
  try {
    SurfaceFrame::RequireConversionTo(*surface.s);
    FAIL() << "an 8-bit colour-mapped surface was taken";
  } catch (const std::runtime_error& e) {
    const std::string message = e.what();
    EXPECT_EQ(message.rfind("cannot draw on this screen: ", 0), 0u) << message;
    EXPECT_GT(message.size(), std::string("cannot draw on this screen: ").size()) << message;
  }
}

}  // namespace
