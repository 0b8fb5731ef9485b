#include "platform/shared/PointerHold.h"

#include <algorithm>

namespace sharedplatform {

std::optional<vcl::TRect> AreaToHold(const HoldInputs& in) {
  if (!in.Asked || in.Asked->IsEmpty() || !in.Shown || !in.Focused || in.Ending)
    return std::nullopt;
  return in.Asked;
}

void PointerHold::Ask(const vcl::TRect* area) {
  if (area) {
    inputs_.Asked = *area;
  } else {
    inputs_.Asked.reset();
    // The program let the pointer go itself: nothing to come back to.
    leftAt_.reset();
  }
}

void PointerHold::Lost() {
  if (held_) stale_ = true;
}

std::optional<HoldChange> PointerHold::Reconcile() const {
  const std::optional<vcl::TRect> want = AreaToHold(inputs_);
  if (!want) {
    if (!held_) return std::nullopt;
    return HoldChange{};
  }
  if (held_ && *held_ == *want && !stale_) return std::nullopt;
  HoldChange change{.Hold = true, .Area = *want, .Back = std::nullopt};
  // Only a hold that comes back puts the pointer somewhere: a hold retaken where it was, or moved
  // with the area, leaves it where it is.
  if (!held_ && leftAt_) {
    change.Back = vcl::TPoint{std::clamp(leftAt_->X, want->Left, want->Right - 1),
                              std::clamp(leftAt_->Y, want->Top, want->Bottom - 1)};
  }
  return change;
}

void PointerHold::Done(const HoldChange& change, bool succeeded,
                       std::optional<vcl::TPoint> pointer) {
  stale_ = false;
  if (change.Hold) {
    if (succeeded) {
      held_ = change.Area;
      leftAt_.reset();
    } else {
      held_.reset();
    }
    return;
  }
  held_.reset();
  // Let go while the program still wants it held (the focus went elsewhere): where to come back.
  if (inputs_.Asked && !inputs_.Ending && pointer) leftAt_ = *pointer;
}

}  // namespace sharedplatform
