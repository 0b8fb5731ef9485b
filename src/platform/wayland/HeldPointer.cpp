#include "platform/wayland/HeldPointer.h"

#include <cmath>

namespace waylandbackend {

void HeldPointer::Confine(std::optional<vcl::TRect> area) {
  area_ = area && !area->IsEmpty() ? area : std::nullopt;
  Hold();
}

void HeldPointer::MoveTo(double x, double y) {
  x_ = x;
  y_ = y;
  Hold();
}

void HeldPointer::MoveBy(double dx, double dy, Scale scale) {
  const double s = static_cast<double>(scale.Physical) / scale.Logical;
  x_ += dx * s;
  y_ += dy * s;
  Hold();
}

void HeldPointer::Hold() {
  if (!area_) return;
  const auto hold = [](double v, int low, int high) {
    return v < low ? low : (v > high ? high : v);
  };
  // The last pixel inside, not its far edge: a fraction past it would still be outside.
  x_ = hold(x_, area_->Left, area_->Right - 1);
  y_ = hold(y_, area_->Top, area_->Bottom - 1);
}

vcl::TPoint HeldPointer::Position() const {
  return {static_cast<std::int32_t>(std::floor(x_)), static_cast<std::int32_t>(std::floor(y_))};
}

}  // namespace waylandbackend
