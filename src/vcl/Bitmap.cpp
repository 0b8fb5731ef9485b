/*
 * Builds pictures from pixel arrays or .bmp files and draws them into a frame buffer, either as
 * stored or skipping every pixel of the transparent colour. The skipped pixels are found once, by
 * BuildMask, and kept as per-row runs of opaque pixels. Both OpaqueMask and transparent Draw build
 * those runs on first use and read them through runStarts_.
 */
#include "vcl/Bitmap.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "media/BmpFile.h"
#include "media/MediaError.h"

namespace vcl {

TBitmap::TBitmap(int width, int height, std::vector<Pixel> pixels)
    : width_(width), height_(height), pixels_(std::move(pixels)) {
  // Zero or negative sizes throw, as does a pixel count other than width * height; the product is
  // formed in size_t so large sizes do not overflow int.
  if (width_ <= 0 || height_ <= 0 ||
      pixels_.size() != static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_))
    throw media::MediaError("bitmap: pixel count does not match its size");
}

TBitmap TBitmap::FromBmp(std::span<const std::uint8_t> file) {
  media::BmpImage image = media::ReadBmp(file);
  return TBitmap(image.Width, image.Height, std::move(image.Pixels));
}

Pixel TBitmap::TransparentColor() const {
  // Rows run top first, so the bottom-left pixel is column 0 of the last row.
  return PixelAt(0, height_ - 1);
}

void TBitmap::BuildMask() const {
  // Only pixels of exactly the transparent colour are left out; the mask depends on nothing but
  // the picture, so it is worked out once and kept.
  const Pixel clear = TransparentColor();
  // One start per row plus one closing entry, so row y always has both runStarts_[y] and
  // runStarts_[y + 1].
  runStarts_.reserve(static_cast<std::size_t>(height_) + 1);
  for (int y = 0; y < height_; ++y) {
    runStarts_.push_back(static_cast<std::uint32_t>(runs_.size()));
    const Pixel* row = &pixels_[static_cast<std::size_t>(y) * width_];
    int x = 0;
    // Each pass skips transparent pixels, then takes opaque ones; e.g. a row C A A C B with C the
    // clear colour gives runs {1, 2} and {4, 1}.
    while (x < width_) {
      while (x < width_ && row[x] == clear) ++x;
      const int start = x;
      while (x < width_ && row[x] != clear) ++x;
      // A row that ends in transparent pixels leaves x == start on its last pass, so no empty run
      // is stored.
      if (x > start) runs_.push_back({start, x - start});
    }
  }
  runStarts_.push_back(static_cast<std::uint32_t>(runs_.size()));
}

std::vector<std::uint8_t> TBitmap::OpaqueMask() const {
  if (!HasMask()) BuildMask();
  std::vector<std::uint8_t> mask(pixels_.size(), 0);
  for (int y = 0; y < height_; ++y) {
    std::uint8_t* row = &mask[static_cast<std::size_t>(y) * width_];
    for (std::uint32_t r = runStarts_[y]; r < runStarts_[y + 1]; ++r)
      std::fill_n(row + runs_[r].Start, runs_[r].Length, std::uint8_t{1});
  }
  return mask;
}

void TBitmap::Draw(const FrameBuffer& frame, int x, int y, const TRect& clip,
                   bool transparent) const {
  // The drawn area is where the clip, the frame and the picture's placement all overlap.
  const TRect area = Intersect(Intersect(clip, {0, 0, frame.Width, frame.Height}),
                               {x, y, x + width_, y + height_});
  if (area.IsEmpty()) return;
  if (transparent && !HasMask()) BuildMask();
  for (int dy = area.Top; dy < area.Bottom; ++dy) {
    const int sy = dy - y;
    const Pixel* src = &pixels_[static_cast<std::size_t>(sy) * width_];
    Pixel* dst = frame.Row(dy);
    if (!transparent) {
      std::memcpy(dst + area.Left, src + (area.Left - x), sizeof(Pixel) * area.Width());
      continue;
    }
    for (std::uint32_t r = runStarts_[sy]; r < runStarts_[sy + 1]; ++r) {
      // Each run is clipped to the area; e.g. x = 10, a run at 2 of length 5 covers 12..17, and
      // with area.Left = 14 it copies from source column 4.
      const int from = std::max(x + runs_[r].Start, area.Left);
      const int to = std::min(x + runs_[r].Start + runs_[r].Length, area.Right);
      if (from < to) std::memcpy(dst + from, src + (from - x), sizeof(Pixel) * (to - from));
    }
  }
}

}  // namespace vcl
