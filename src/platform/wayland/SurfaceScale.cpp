#include "platform/wayland/SurfaceScale.h"

#include <algorithm>
#include <climits>
#include <numeric>

namespace waylandbackend {
namespace {

std::int32_t FloorDiv(std::int32_t a, std::int32_t b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

std::int32_t CeilDiv(std::int32_t a, std::int32_t b) {
  return -FloorDiv(-a, b);
}

// The largest part of a scale in lowest terms taken. Real ones are far smaller (a fractional
// scale is in 120ths; an output's size over the window's reduces to parts of a few thousand at
// worst); past it, what a compositor said (a mode or a scale of billions) would overflow the
// arithmetic.
constexpr std::int64_t kMaxScalePart = 1 << 15;

std::int32_t Clamped(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, INT32_MAX));
}

}  // namespace

Scale MakeScale(std::int64_t physical, std::int64_t logical) {
  if (physical <= 0 || logical <= 0) return {};
  const std::int64_t d = std::gcd(physical, logical);
  if (physical / d > kMaxScalePart || logical / d > kMaxScalePart) return {};
  return {static_cast<std::int32_t>(physical / d), static_cast<std::int32_t>(logical / d)};
}

std::int32_t ToLogical(std::int32_t physical, Scale scale) {
  if (physical <= 0) return 0;
  const std::int64_t l = (std::int64_t{physical} * scale.Logical * 2 + scale.Physical) /
                         (2 * std::int64_t{scale.Physical});
  return l > 0 ? Clamped(l) : 1;
}

std::int32_t ToPhysical(std::int32_t logical, Scale scale) {
  if (logical <= 0) return 0;
  return Clamped((std::int64_t{logical} * scale.Physical * 2 + scale.Logical) /
                 (2 * std::int64_t{scale.Logical}));
}

PicturePlacement PlacePicture(vcl::TPoint origin, vcl::TPoint size, Scale scale) {
  const std::int32_t p = scale.Physical, l = scale.Logical;
  const std::int32_t cellX = FloorDiv(origin.X, p), cellY = FloorDiv(origin.Y, p);
  PicturePlacement out;
  out.Position = {cellX * l, cellY * l};
  out.Shift = {origin.X - cellX * p, origin.Y - cellY * p};
  const std::int32_t cellsX = CeilDiv(out.Shift.X + size.X, p);
  const std::int32_t cellsY = CeilDiv(out.Shift.Y + size.Y, p);
  out.BufferSize = {cellsX * p, cellsY * p};
  out.Destination = {cellsX * l, cellsY * l};
  return out;
}

}  // namespace waylandbackend
