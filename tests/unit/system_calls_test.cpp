// The pointer calls as the toy relies on them where the system has none of its own.
#include "NullFixture.h"
#include "toy/Kelpo_func.h"

namespace {

using SystemCallsTest = NullFixture;

// Right and bottom are exclusive, so (492, 333) and (400, 300) both stop at (399, 299), and
// negative coordinates stop at 0.
TEST_F(SystemCallsTest, SetCursorPosIsHeldInsideTheConfinementRightAndBottomExclusive) {
  const vcl::TRect clip{0, 0, 400, 300};
  ClipCursor(&clip);
  struct Case {
    int x, y;
    vcl::TPoint held;
  };
  const Case cases[] = {
      {492, 333, {399, 299}}, {10, 20, {10, 20}},  {399, 299, {399, 299}}, {400, 300, {399, 299}},
      {-5, 150, {0, 150}},    {150, -7, {150, 0}}, {0, 0, {0, 0}},
  };
  for (const auto& c : cases) {
    SetCursorPos(c.x, c.y);
    EXPECT_EQ(platform.PointerPosition(), c.held) << c.x << "," << c.y;
  }
  // Once released, positions pass through unchanged and no confinement is left.
  ClipCursor(nullptr);
  SetCursorPos(900, 700);
  EXPECT_EQ(platform.PointerPosition(), (vcl::TPoint{900, 700}));
  EXPECT_FALSE(platform.Confinement().has_value());
}

// Confining after a move pulls the pointer's current position into the rectangle.
TEST_F(SystemCallsTest, ConfiningMovesAPointerOutsideTheRectangleInside) {
  SetCursorPos(800, 600);
  const vcl::TRect clip{0, 0, 400, 300};
  ClipCursor(&clip);
  EXPECT_EQ(platform.Confinement(), clip);
  EXPECT_EQ(platform.PointerPosition(), (vcl::TPoint{399, 299}));
}

// ClipCursor returns 1 when the hold or the release succeeds and 0 when the backend refuses the
// hold, which then leaves no confinement; a release still returns 1.
TEST_F(SystemCallsTest, ClipCursorSaysWhetherThePointerIsHeld) {
  const vcl::TRect clip{0, 0, 400, 300};
  EXPECT_EQ(ClipCursor(&clip), 1);
  EXPECT_EQ(ClipCursor(nullptr), 1);
  platform.SetRefusesConfinement(true);
  EXPECT_EQ(ClipCursor(&clip), 0);
  EXPECT_FALSE(platform.Confinement().has_value());
  EXPECT_EQ(ClipCursor(nullptr), 1);
}

// Only the call carrying SND_RESOURCE reaches the sound player; the plain asynchronous one is
// dropped.
TEST_F(SystemCallsTest, PlaySoundTakesOnlyResourceSounds) {
  PlaySoundA("IDR_WAVE3", nullptr, SND_RESOURCE | SND_ASYNC);
  PlaySoundA("IDR_WAVE4", nullptr, SND_ASYNC);
  EXPECT_EQ(SND_RESOURCE | SND_ASYNC, 0x00040005u);
  EXPECT_EQ(sounds.Played(), std::vector<std::string>{"IDR_WAVE3"});
}

TEST_F(SystemCallsTest, SleepPausesThroughTheBackend) {
  // The pause reaches the backend and is recorded in milliseconds.
  Sleep(1500);
  EXPECT_EQ(platform.PausedMs(), 1500u);
}

}  // namespace
