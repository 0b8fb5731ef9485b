#include "platform/win32/Win32WindowPaint.h"

#include <algorithm>

namespace vcl {
namespace {

HRGN RegionOf(const TRect& r) {
  return CreateRectRgn(r.Left, r.Top, r.Right, r.Bottom);
}

// Pixels are 0x00RRGGBB, COLORREF 0x00BBGGRR.
COLORREF ColorRefOf(Pixel p) {
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

}  // namespace

Win32WindowPaint::~Win32WindowPaint() {
  for (const Solid& s : solid_) DeleteObject(s.Region);
  if (composed_) DeleteObject(composed_);
}

void Win32WindowPaint::Uncover(HRGN area) {
  if (composed_) CombineRgn(composed_, composed_, area, RGN_DIFF);
  for (auto it = solid_.begin(); it != solid_.end();) {
    if (CombineRgn(it->Region, it->Region, area, RGN_DIFF) == NULLREGION) {
      DeleteObject(it->Region);
      it = solid_.erase(it);
    } else {
      ++it;
    }
  }
}

void Win32WindowPaint::Record(std::span<const SolidArea> solid, std::span<const TRect> composed) {
  for (const SolidArea& s : solid) {
    if (s.Area.IsEmpty()) continue;
    HRGN area = RegionOf(s.Area);
    Uncover(area);
    // One region per colour: a key's frame leaves a single one.
    const auto same = std::find_if(solid_.begin(), solid_.end(),
                                   [&](const Solid& e) { return e.Color == s.Color; });
    if (same != solid_.end()) {
      CombineRgn(same->Region, same->Region, area, RGN_OR);
      DeleteObject(area);
    } else {
      solid_.push_back({s.Color, area});
    }
  }
  for (const TRect& r : composed) {
    if (r.IsEmpty()) continue;
    HRGN area = RegionOf(r);
    Uncover(area);
    if (composed_) {
      CombineRgn(composed_, composed_, area, RGN_OR);
      DeleteObject(area);
    } else {
      composed_ = area;
    }
  }
}

void Win32WindowPaint::Paint(HDC target, HDC frame) const {
  for (const Solid& s : solid_) {
    HBRUSH brush = CreateSolidBrush(ColorRefOf(s.Color));
    FillRgn(target, s.Region, brush);
    DeleteObject(brush);
  }
  RECT box;
  if (!frame || !composed_ || GetRgnBox(composed_, &box) == NULLREGION) return;
  // Only the composed region: the blit of its bounding box is clipped to it, so the colour just
  // filled around a picture is not painted over.
  const int saved = SaveDC(target);
  ExtSelectClipRgn(target, composed_, RGN_AND);
  BitBlt(target, box.left, box.top, box.right - box.left, box.bottom - box.top, frame, box.left,
         box.top, SRCCOPY);
  RestoreDC(target, saved);
}

}  // namespace vcl
