// The one rule every backend holds the pointer by: held exactly while the play window is shown,
// has the keyboard focus and the program is not ending, in the area the program asked for; and
// what a backend is told to change, batch after batch, to make it so.
#include <gtest/gtest.h>

#include <optional>

#include "platform/shared/PointerHold.h"

namespace {

using sharedplatform::AreaToHold;
using sharedplatform::HoldChange;
using sharedplatform::HoldInputs;
using sharedplatform::PointerHold;
using vcl::TPoint;
using vcl::TRect;

constexpr TRect kCorner{0, 0, 400, 300};

TEST(PointerHoldRule, HeldOnlyWhileAskedShownFocusedAndNotEnding) {
  struct Case {
    std::optional<TRect> asked;
    bool shown, focused, ending;
    bool held;
  };
  const Case cases[] = {
      {kCorner, true, true, false, true},
      {kCorner, false, true, false, false},  // hidden (before the first showing, a close)
      {kCorner, true, false, false, false},  // another window has the focus
      {kCorner, false, false, false, false},
      {kCorner, true, true, true, false},  // a close request, the end
      {kCorner, true, false, true, false},
      {std::nullopt, true, true, false, false},            // the program let it go
      {TRect{10, 10, 10, 300}, true, true, false, false},  // an empty area holds nothing
  };
  for (const Case& c : cases) {
    const HoldInputs in{
        .Asked = c.asked, .Shown = c.shown, .Focused = c.focused, .Ending = c.ending};
    const std::optional<TRect> area = AreaToHold(in);
    SCOPED_TRACE(::testing::Message() << "asked " << c.asked.has_value() << " shown " << c.shown
                                      << " focused " << c.focused << " ending " << c.ending);
    EXPECT_EQ(area.has_value(), c.held);
    if (area) {
      EXPECT_EQ(*area, *c.asked);
    }
  }
}

// Applies what Reconcile asks for, as a backend whose system always agrees would.
std::optional<HoldChange> Apply(PointerHold& hold, TPoint pointer = {}) {
  const std::optional<HoldChange> change = hold.Reconcile();
  if (change) hold.Done(*change, true, change->Hold ? std::nullopt : std::optional(pointer));
  return change;
}

TEST(PointerHoldRule, AskedBeforeTheWindowIsShownHeldOnceItIsShownAndFocused) {
  PointerHold hold;
  hold.Ask(&kCorner);
  EXPECT_FALSE(hold.Reconcile());
  hold.SetShown(true);
  EXPECT_FALSE(hold.Reconcile());  // shown, the focus not yet there
  hold.SetFocused(true);
  const std::optional<HoldChange> first = Apply(hold);
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->Hold);
  EXPECT_EQ(first->Area, kCorner);
  EXPECT_FALSE(first->Back);       // the first hold leaves the pointer to the program
  EXPECT_FALSE(hold.Reconcile());  // in force: nothing more to do, batch after batch
  EXPECT_EQ(hold.Held(), kCorner);
}

TEST(PointerHoldRule, TheFocusGoneTheHoldGoesAndComesBackWithThePointerWhereItWas) {
  PointerHold hold;
  hold.Ask(&kCorner);
  hold.SetShown(true);
  hold.SetFocused(true);
  Apply(hold);

  hold.SetFocused(false);
  const std::optional<HoldChange> release = Apply(hold, {150, 120});
  ASSERT_TRUE(release);
  EXPECT_FALSE(release->Hold);
  EXPECT_FALSE(hold.Held());
  EXPECT_FALSE(hold.Reconcile());
  hold.Lost();  // a release reported while free changes nothing
  EXPECT_FALSE(hold.Reconcile());

  hold.SetFocused(true);
  const std::optional<HoldChange> back = Apply(hold);
  ASSERT_TRUE(back && back->Hold);
  EXPECT_EQ(back->Back, (TPoint{150, 120}));
  // Taken again while held (a release by the toolkit): the pointer is left where it is.
  hold.Lost();
  const std::optional<HoldChange> again = Apply(hold);
  ASSERT_TRUE(again && again->Hold);
  EXPECT_FALSE(again->Back);
}

TEST(PointerHoldRule, ComingBackIntoAnAreaThatMovedThePointerIsClampedIntoIt) {
  PointerHold hold;
  hold.Ask(&kCorner);
  hold.SetShown(true);
  hold.SetFocused(true);
  Apply(hold);
  hold.SetFocused(false);
  Apply(hold, {350, 250});
  const TRect smaller{0, 0, 200, 100};
  hold.Ask(&smaller);
  EXPECT_FALSE(hold.Reconcile());
  hold.SetFocused(true);
  const std::optional<HoldChange> back = Apply(hold);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Area, smaller);
  EXPECT_EQ(back->Back, (TPoint{199, 99}));
}

TEST(PointerHoldRule, AHoldRefusedIsAskedForAgainAtTheNextBatch) {
  PointerHold hold;
  hold.Ask(&kCorner);
  hold.SetShown(true);
  hold.SetFocused(true);
  std::optional<HoldChange> change = hold.Reconcile();
  ASSERT_TRUE(change && change->Hold);
  hold.Done(*change, false);
  EXPECT_FALSE(hold.Held());
  change = hold.Reconcile();
  ASSERT_TRUE(change && change->Hold);
  hold.Done(*change, true);
  EXPECT_EQ(hold.Held(), kCorner);
}

TEST(PointerHoldRule, TheEndAndTheProgramsReleaseFreeThePointerForGood) {
  for (const bool byEnding : {true, false}) {
    SCOPED_TRACE(byEnding ? "ending" : "released by the program");
    PointerHold hold;
    hold.Ask(&kCorner);
    hold.SetShown(true);
    hold.SetFocused(true);
    Apply(hold);
    if (byEnding) {
      hold.SetEnding();
    } else {
      hold.Ask(nullptr);
    }
    const std::optional<HoldChange> release = Apply(hold, {100, 100});
    ASSERT_TRUE(release);
    EXPECT_FALSE(release->Hold);
    hold.SetFocused(false);
    hold.SetFocused(true);
    EXPECT_FALSE(hold.Reconcile());
    if (!byEnding) {
      // Asked again later, the hold comes with no place to go back to.
      hold.Ask(&kCorner);
      const std::optional<HoldChange> again = hold.Reconcile();
      ASSERT_TRUE(again && again->Hold);
      EXPECT_FALSE(again->Back);
    }
  }
}

}  // namespace
