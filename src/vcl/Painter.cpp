#include "vcl/Painter.h"

#include <algorithm>

namespace vcl {

void FillRect(const FrameBuffer& frame, const TRect& area, Pixel color) {
  const TRect r = Intersect(area, {0, 0, frame.Width, frame.Height});
  if (r.IsEmpty()) return;
  if (r.Left == 0 && r.Width() == frame.Stride) {
    // Whole rows of a tightly packed buffer are one block.
    std::fill_n(frame.Row(r.Top), static_cast<std::ptrdiff_t>(r.Height()) * frame.Stride, color);
    return;
  }
  for (int y = r.Top; y < r.Bottom; ++y) std::fill_n(frame.Row(y) + r.Left, r.Width(), color);
}

}  // namespace vcl
