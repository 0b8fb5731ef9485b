// The areas of a window marked for repainting, and how their repaint splits into what the window
// system can paint in one colour and what has to be composed pixel by pixel.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "vcl/Platform.h"
#include "vcl/Types.h"

namespace vcl {

// At most this many marked areas wait for the next frame. Each one costs the planning a pass over
// the pictures and the window system one more rectangle; past the cap a new area is merged with the
// oldest, so that a burst of scattered marks (a window uncovered piece by piece) still makes a
// frame of bounded work, at the price of repainting what lies between them. The toy itself marks at
// most three areas a frame: a picture's old place, its new place, or the whole window.
inline constexpr std::size_t kMaxMarkedAreas = 8;

// Adds `area` to `marked`: merged with every area it overlaps, and with the oldest while the list
// is full. The marked areas never overlap each other and never number more than kMaxMarkedAreas.
void MarkArea(std::vector<TRect>& marked, const TRect& area);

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
