// How the repaint of marked areas splits into what the window system can paint in one colour and
// what has to be composed pixel by pixel.
#pragma once

#include <span>
#include <vector>

#include "vcl/Platform.h"
#include "vcl/Types.h"

namespace vcl {

struct FramePlan {
  std::vector<SolidArea> Solid;
  std::vector<TRect> Composed;
};

// Splits each of `areas` into the parts some of `pictures` cover, which are composed (overlapping
// parts merged into one), and the rest, solid in `color`. The areas must not overlap each other;
// no two parts of the plan overlap then, and together they cover the areas exactly.
FramePlan PlanFrame(std::span<const TRect> areas, std::span<const TRect> pictures, Pixel color);

// Appends `from` less `cut` to `out`: up to four rectangles, bands top and bottom, then the left
// and right parts of the middle band.
void AppendDifference(const TRect& from, const TRect& cut, std::vector<TRect>& out);

}  // namespace vcl
