// The pointer as the program keeps it while the compositor's is locked: Wayland lets no client
// move the pointer, so the compositor's stays put and hidden, and this one moves by the relative
// motion, held inside the confinement. Every warp then lands, and nothing else can move it.
// Physical pixels, the fractions of motion kept.
#pragma once

#include <optional>

#include "platform/wayland/SurfaceScale.h"
#include "vcl/Types.h"

namespace waylandbackend {

class HeldPointer {
 public:
  // The area it is held in (right and bottom exclusive); nothing frees it. A held pointer
  // outside a new area jumps to its nearest pixel inside.
  void Confine(std::optional<vcl::TRect> area);
  const std::optional<vcl::TRect>& Area() const { return area_; }
  // Where it is put (a warp, or the compositor's pointer where no area holds it), held inside.
  void MoveTo(double x, double y);
  // Relative motion in logical pixels, at the surface's scale. Each motion stops at the edge on
  // its own: summed, a move out past the edge and back would cancel out.
  void MoveBy(double dxLogical, double dyLogical, Scale scale);
  vcl::TPoint Position() const;

 private:
  void Hold();

  std::optional<vcl::TRect> area_;
  double x_ = 0;
  double y_ = 0;
};

}  // namespace waylandbackend
