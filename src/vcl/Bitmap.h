// A picture held as 0x00RRGGBB pixels, drawn as stored or with its transparent colour left out.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "vcl/Platform.h"
#include "vcl/Types.h"

namespace vcl {

class TBitmap {
 public:
  // Rows top first, width * height pixels.
  TBitmap(int width, int height, std::vector<Pixel> pixels);
  // From a .bmp file; throws media::MediaError when the file is damaged.
  static TBitmap FromBmp(std::span<const std::uint8_t> file);

  int Width() const { return width_; }
  int Height() const { return height_; }
  Pixel PixelAt(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
  std::span<const Pixel> Pixels() const { return pixels_; }
  // The colour of the bottom-left pixel: the colour left out when drawn transparently.
  Pixel TransparentColor() const;

  // Draws the picture with its top-left corner at (x, y) of the frame, only inside `clip`.
  void Draw(const FrameBuffer& frame, int x, int y, const TRect& clip, bool transparent) const;

  // The transparent mask, one byte per pixel: 1 where a transparent drawing shows the pixel.
  std::vector<std::uint8_t> OpaqueMask() const;

  // Whether the transparent mask has been worked out (it is, once, at the first transparent draw).
  bool HasMask() const { return !runStarts_.empty(); }

 private:
  struct Run {
    std::int32_t Start;
    std::int32_t Length;
  };
  void BuildMask() const;

  int width_;
  int height_;
  std::vector<Pixel> pixels_;
  // Opaque runs of each row: the runs of row y are runs_[runStarts_[y] .. runStarts_[y + 1]).
  mutable std::vector<Run> runs_;
  mutable std::vector<std::uint32_t> runStarts_;
};

}  // namespace vcl
