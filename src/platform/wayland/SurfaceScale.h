// The scale between the compositor's logical pixels and the output's physical ones, and where a
// picture's buffer goes so that every one of its pixels lands on one physical pixel.
//
// The framework works in physical pixels; surfaces sit on logical ones. A scale is kept as a
// fraction in lowest terms, Physical / Logical (1/1, 5/4, 3/2, 2/1, 3/1): a logical position that
// is a multiple of Logical falls on a whole physical pixel, so a picture is placed on that grid
// and shifted inside its buffer by the rest, with a buffer whose size is whole grid cells.
#pragma once

#include <cstdint>

#include "vcl/Types.h"

namespace waylandbackend {

struct Scale {
  std::int32_t Physical = 1;
  std::int32_t Logical = 1;
  friend bool operator==(const Scale&, const Scale&) = default;
};

// The fraction in lowest terms; a zero or negative part gives 1/1.
Scale MakeScale(std::int64_t physical, std::int64_t logical);
// wp_fractional_scale_v1's preferred scale, in 120ths.
inline Scale FromFractional(std::uint32_t scale120) {
  return MakeScale(scale120, 120);
}

// A length in logical pixels for `physical` ones, rounded to the nearest, at least 1 where
// `physical` is positive.
std::int32_t ToLogical(std::int32_t physical, Scale scale);
// The physical pixels `logical` ones cover, rounded to the nearest.
std::int32_t ToPhysical(std::int32_t logical, Scale scale);

// A picture of `size` physical pixels with its top-left corner on physical pixel `origin`.
struct PicturePlacement {
  vcl::TPoint Position;     // the subsurface's, logical: a multiple of Scale::Logical
  vcl::TPoint Shift;        // where the picture starts in its buffer, 0 <= Shift < Physical
  vcl::TPoint BufferSize;   // physical, whole grid cells
  vcl::TPoint Destination;  // the viewport's, logical: BufferSize at the scale
  friend bool operator==(const PicturePlacement&, const PicturePlacement&) = default;
};
PicturePlacement PlacePicture(vcl::TPoint origin, vcl::TPoint size, Scale scale);

}  // namespace waylandbackend
