// What the play window shows, kept so that every WM_PAINT can paint any part of it again: areas of
// one colour, which GDI fills with a brush, and the areas that show the frame buffer, blitted from
// the DIB section.
//
// Each recorded frame replaces what was shown under its areas, so the parts never overlap: a
// paint touches every pixel once, and no pixel ever shows a colour it does not end with.
#pragma once

#include <windows.h>

#include <span>
#include <vector>

#include "vcl/Platform.h"

namespace vcl {

class Win32WindowPaint {
 public:
  Win32WindowPaint() = default;
  ~Win32WindowPaint();
  Win32WindowPaint(const Win32WindowPaint&) = delete;
  Win32WindowPaint& operator=(const Win32WindowPaint&) = delete;

  // Takes in one frame: its solid areas and composed areas are what the window shows there now.
  void Record(std::span<const SolidArea> solid, std::span<const TRect> composed);

  // Paints whatever of the record lies inside the DC's clipping (in WM_PAINT, the update region):
  // the solid parts with their brushes, the composed parts from `frame`. A part of the window
  // no frame has reached yet is left as it is.
  void Paint(HDC target, HDC frame) const;

 private:
  struct Solid {
    Pixel Color;
    HRGN Region;
  };
  // Takes `area` out of every part recorded before it.
  void Uncover(HRGN area);

  std::vector<Solid> solid_;
  HRGN composed_ = nullptr;
};

}  // namespace vcl
