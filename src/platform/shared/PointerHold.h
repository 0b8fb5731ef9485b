// When the program holds the pointer, as one rule every backend follows.
//
// The pointer is held exactly while the play window is shown, has the keyboard focus, and the
// program is not ending, in the area the program asked for (ClipCursor); at every other moment it
// is free, so that another window that takes the focus gets a usable desktop at once. A backend
// tells a PointerHold what happens (the program's request, the window shown or hidden, the focus
// gained or lost, the end) and, after each batch of events, asks it what to change so that what it
// holds is what the rule says, and makes it so: the rule is checked in that one place, never by
// retaking the pointer wherever an event might have disturbed it.
#pragma once

#include <optional>

#include "vcl/Types.h"

namespace sharedplatform {

// What the rule looks at.
struct HoldInputs {
  std::optional<vcl::TRect> Asked;  // the confinement the program asked for; none: free
  bool Shown = false;               // the play window is shown
  bool Focused = false;             // it has the keyboard focus
  bool Ending = false;              // the program is on its way out (a close request, the end)
};

// The rule itself: the area to hold the pointer in, or none when it is to be free.
std::optional<vcl::TRect> AreaToHold(const HoldInputs& inputs);

// A change the backend is to make.
struct HoldChange {
  // Take the hold in Area (a hold already in force there is taken again), or let the pointer go.
  bool Hold = false;
  vcl::TRect Area{};
  // With a hold: where to put the pointer once it is held. Set when the hold comes back after the
  // focus went away and returned: the pointer goes back where it was when it was let go, clamped
  // into the area, so that the play goes on where it stopped.
  std::optional<vcl::TPoint> Back;
};

class PointerHold {
 public:
  void Ask(const vcl::TRect* area);
  void SetShown(bool shown) { inputs_.Shown = shown; }
  void SetFocused(bool focused) { inputs_.Focused = focused; }
  void SetEnding() { inputs_.Ending = true; }
  const HoldInputs& Inputs() const { return inputs_; }

  // Something beyond the backend may have dropped a hold in force (the toolkit or the server
  // released a grab, the pointer was seen outside the area): the next Reconcile takes it again.
  void Lost();

  // What to change now for the rule's answer to be in force, or nothing when it already is.
  std::optional<HoldChange> Reconcile() const;
  // The backend made `change`; `succeeded` false when the system refused a hold (another program
  // holds the pointer: the next Reconcile asks again). For a release, `pointer` is where the
  // pointer was as it was let go.
  void Done(const HoldChange& change, bool succeeded, std::optional<vcl::TPoint> pointer = {});

  // The area held now, as far as the backend knows; none while the pointer is free.
  const std::optional<vcl::TRect>& Held() const { return held_; }

 private:
  HoldInputs inputs_;
  std::optional<vcl::TRect> held_;
  bool stale_ = false;                 // the hold in force may have been dropped
  std::optional<vcl::TPoint> leftAt_;  // where the pointer was when a wanted hold was let go
};

}  // namespace sharedplatform
