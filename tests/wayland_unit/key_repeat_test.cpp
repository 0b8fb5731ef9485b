// The held key's repeats as the compositor's repeat_info sets them: the delay, then the rate, and
// no burst after a stall.
#include <gtest/gtest.h>

#include "platform/wayland/KeyRepeat.h"

namespace {

using waylandbackend::KeyRepeat;

constexpr std::uint32_t kKeyA = 30, kKeyS = 31;

TEST(KeyRepeat, FirstRepeatAfterTheDelayThenAtTheRate) {
  KeyRepeat repeat;
  repeat.SetInfo(25, 600);  // every 40 ms
  repeat.Press(kKeyA, 1000);
  EXPECT_EQ(repeat.Key(), kKeyA);
  EXPECT_EQ(repeat.NextDueMs(), 1600u);
  EXPECT_EQ(repeat.TakeDue(1599), 0);
  EXPECT_EQ(repeat.TakeDue(1600), 1);
  EXPECT_EQ(repeat.NextDueMs(), 1640u);
  EXPECT_EQ(repeat.TakeDue(1639), 0);
  EXPECT_EQ(repeat.TakeDue(1650), 1);
  // Late by 10 ms, the schedule keeps its beat rather than shifting by the lateness.
  EXPECT_EQ(repeat.NextDueMs(), 1680u);

  // 33 a second does not divide a second: 33 repeats still take one second, not 990 ms.
  repeat.SetInfo(33, 0);
  repeat.Press(kKeyS, 0);
  int repeats = 0;
  for (std::uint64_t t = 0; t < 1000; ++t) repeats += repeat.TakeDue(t);
  EXPECT_EQ(repeats, 33);
}

TEST(KeyRepeat, ReleaseOfAnotherKeyLeavesTheRepeatAndANewPressTakesIt) {
  KeyRepeat repeat;
  repeat.SetInfo(50, 200);
  repeat.Press(kKeyA, 0);
  repeat.Release(kKeyS);
  EXPECT_EQ(repeat.TakeDue(200), 1);
  repeat.Press(kKeyS, 210);  // the newer key repeats, after its own delay
  EXPECT_EQ(repeat.Key(), kKeyS);
  EXPECT_EQ(repeat.TakeDue(409), 0);
  repeat.Release(kKeyA);
  EXPECT_EQ(repeat.TakeDue(410), 1);
  repeat.Release(kKeyS);
  EXPECT_EQ(repeat.NextDueMs(), std::nullopt);
  EXPECT_EQ(repeat.TakeDue(10'000), 0);
  EXPECT_EQ(repeat.Key(), 0u);

  repeat.Press(kKeyA, 20'000);
  repeat.Stop();
  EXPECT_EQ(repeat.TakeDue(30'000), 0);
}

TEST(KeyRepeat, RateZeroTurnsRepeatingOff) {
  KeyRepeat repeat;
  repeat.SetInfo(25, 500);
  repeat.Press(kKeyA, 0);
  repeat.SetInfo(0, 500);  // while a key is held
  EXPECT_EQ(repeat.NextDueMs(), std::nullopt);
  EXPECT_EQ(repeat.TakeDue(5000), 0);
  repeat.Press(kKeyA, 6000);
  EXPECT_EQ(repeat.NextDueMs(), std::nullopt);
  EXPECT_EQ(repeat.TakeDue(9000), 0);
  repeat.SetInfo(10, 100);
  repeat.Press(kKeyA, 10'000);
  EXPECT_EQ(repeat.TakeDue(10'100), 1);
}

TEST(KeyRepeat, AStalledLoopGetsABoundedCatchUp) {
  KeyRepeat repeat;
  repeat.SetInfo(100, 500);  // every 10 ms: a 60 Hz frame can owe two
  repeat.Press(kKeyA, 0);
  EXPECT_EQ(repeat.TakeDue(515), 2);  // 500 and 510
  EXPECT_EQ(repeat.NextDueMs(), 520u);
  // Three seconds without a look: not 300 reactions at once, and the beat starts again from then.
  EXPECT_EQ(repeat.TakeDue(3515), KeyRepeat::kMaxRepeatsAtOnce);
  EXPECT_EQ(repeat.NextDueMs(), 3525u);
  EXPECT_EQ(repeat.TakeDue(3524), 0);
  EXPECT_EQ(repeat.TakeDue(3525), 1);
}

}  // namespace
