#include "vcl/Control.h"

#include "vcl/Form.h"

namespace vcl {

void TControl::SetBounds(int left, int top, int width, int height) {
  const TRect next{left, top, left + width, top + height};
  if (next == bounds_) return;
  // Only the area the control leaves and the one it enters need drawing again.
  if (visible_ && parent_) parent_->InvalidateRect(bounds_);
  bounds_ = next;
  if (visible_ && parent_) parent_->InvalidateRect(bounds_);
}

void TControl::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  if (parent_) parent_->InvalidateRect(bounds_);
}

}  // namespace vcl
