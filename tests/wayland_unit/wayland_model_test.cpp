// The Wayland backend's arithmetic, apart from any compositor: the scale and where a picture's
// buffer goes, the play screen and its scale, the held pointer, the frame pacing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/wayland/FramePacer.h"
#include "platform/wayland/HeldPointer.h"
#include "platform/wayland/OutputChoice.h"
#include "platform/wayland/SurfaceScale.h"

namespace {

using namespace waylandbackend;
using vcl::TPoint;
using vcl::TRect;

TEST(SurfaceScale, TheScalesFamiliesUseInLowestTerms) {
  struct Case {
    std::int64_t physical, logical;
    Scale expected;
  };
  for (const Case& c : std::vector<Case>{{1920, 1920, {1, 1}},
                                         {1920, 1536, {5, 4}},  // 1.25
                                         {1920, 1280, {3, 2}},  // 1.5
                                         {1920, 960, {2, 1}},
                                         {1920, 640, {3, 1}},
                                         {150, 120, {5, 4}},  // wp_fractional_scale_v1's 120ths
                                         {0, 120, {1, 1}},
                                         {120, -1, {1, 1}},
                                         // what no display is: a compositor's nonsense
                                         {4294967291, 120, {1, 1}},
                                         {1616928864, 1, {1, 1}},
                                         {1, 99991, {1, 1}}}) {
    EXPECT_EQ(MakeScale(c.physical, c.logical), c.expected) << c.physical << "/" << c.logical;
  }
}

TEST(SurfaceScale, LengthsBothWaysRoundToTheNearestPixel) {
  struct Case {
    Scale scale;
    std::int32_t physical, logical;
  };
  // The whole output at each scale: the window's logical size covers all of its pixels.
  for (const Case& c : std::vector<Case>{{{1, 1}, 1920, 1920},
                                         {{5, 4}, 1920, 1536},
                                         {{3, 2}, 1920, 1280},
                                         {{3, 2}, 1080, 720},
                                         {{2, 1}, 3840, 1920},
                                         {{3, 1}, 2160, 720}}) {
    EXPECT_EQ(ToLogical(c.physical, c.scale), c.logical);
    EXPECT_EQ(ToPhysical(c.logical, c.scale), c.physical);
  }
  EXPECT_EQ(ToLogical(1, {3, 1}), 1) << "a pixel of the window is never nothing";
  EXPECT_EQ(ToLogical(1367, {3, 2}), 911);
  EXPECT_EQ(ToLogical(0, {3, 2}), 0);
}

TEST(SurfaceScale, APictureStartsOnItsOwnPhysicalPixelAtItsOwnSize) {
  struct Case {
    TPoint origin, size;
    Scale scale;
    PicturePlacement expected;
  };
  const TPoint cat{250, 236};
  for (const Case& c : std::vector<Case>{
           {{299, 199}, cat, {1, 1}, {{299, 199}, {0, 0}, {250, 236}, {250, 236}}},
           // Scale 2: the grid is every logical pixel, two physical ones.
           {{299, 199}, cat, {2, 1}, {{149, 99}, {1, 1}, {252, 238}, {126, 119}}},
           // 1.5: logical multiples of 2 land on physical multiples of 3.
           {{299, 199}, cat, {3, 2}, {{198, 132}, {2, 1}, {252, 237}, {168, 158}}},
           {{300, 198}, cat, {3, 2}, {{200, 132}, {0, 0}, {252, 237}, {168, 158}}},
           // 1.25: logical multiples of 4 on physical multiples of 5.
           {{299, 199}, cat, {5, 4}, {{236, 156}, {4, 4}, {255, 240}, {204, 192}}},
           {{299, 199}, cat, {3, 1}, {{99, 66}, {2, 1}, {252, 237}, {84, 79}}},
           // Past the top-left edge: the grid goes on below zero.
           {{-11, -51}, cat, {3, 2}, {{-8, -34}, {1, 0}, {252, 237}, {168, 158}}},
           {{-1, 0}, {4, 4}, {2, 1}, {{-1, 0}, {1, 0}, {6, 4}, {3, 2}}},
       }) {
    const PicturePlacement p = PlacePicture(c.origin, c.size, c.scale);
    EXPECT_EQ(p, c.expected) << c.origin.X << "," << c.origin.Y << " at " << c.scale.Physical << "/"
                             << c.scale.Logical;
    // The buffer's pixels map one to one onto physical pixels, and the picture starts where asked.
    EXPECT_EQ(p.BufferSize.X * c.scale.Logical, p.Destination.X * c.scale.Physical);
    EXPECT_EQ(p.BufferSize.Y * c.scale.Logical, p.Destination.Y * c.scale.Physical);
    EXPECT_EQ(p.Position.X * c.scale.Physical / c.scale.Logical + p.Shift.X, c.origin.X);
    EXPECT_EQ(p.Position.Y * c.scale.Physical / c.scale.Logical + p.Shift.Y, c.origin.Y);
    EXPECT_GE(p.BufferSize.X, p.Shift.X + c.size.X);
    EXPECT_GE(p.BufferSize.Y, p.Shift.Y + c.size.Y);
  }
}

OutputFacts Output(std::uint32_t id, TPoint physical, std::int32_t scale, TPoint logical = {}) {
  return {id, physical, scale, logical};
}

TEST(OutputChoice, ThePlayScreenIsTheOutputTheWindowIsOnAtItsRealScale) {
  const std::vector<OutputFacts> one{Output(7, {1920, 1080}, 1)};
  // sway 1.7 at scale 1.5 tells clients scale 2, and its logical size is 1280 x 720.
  const std::vector<OutputFacts> sway15{Output(7, {1920, 1080}, 2, {1280, 720})};
  const std::vector<OutputFacts> two{Output(7, {1280, 720}, 1, {1280, 720}),
                                     Output(9, {1024, 768}, 2, {512, 384})};
  const std::vector<std::uint32_t> none, on7{7}, on9{9}, on9then7{9, 7}, gone{4};
  struct Case {
    const char* what;
    const std::vector<OutputFacts>& outputs;
    const std::vector<std::uint32_t>& entered;
    TPoint configured;
    bool fullScreen;
    std::uint32_t fractional120;
    PlayScreen expected;
  };
  for (const Case& c : std::vector<Case>{
           {"before anything is known: the first",
            one,
            none,
            {},
            false,
            0,
            {7, {1920, 1080}, {1, 1}}},
           {"full screen, scale 1", one, on7, {1920, 1080}, true, 0, {7, {1920, 1080}, {1, 1}}},
           {"sway's 1.5 from the sizes",
            sway15,
            on7,
            {1280, 720},
            true,
            0,
            {7, {1920, 1080}, {3, 2}}},
           {"not full screen: the integer scale",
            sway15,
            on7,
            {800, 600},
            false,
            0,
            {7, {1920, 1080}, {2, 1}}},
           {"the fractional scale wins",
            one,
            on7,
            {1536, 864},
            true,
            150,
            {7, {1920, 1080}, {5, 4}}},
           {"on the second output", two, on9, {512, 384}, true, 0, {9, {1024, 768}, {2, 1}}},
           {"the latest entered", two, on9then7, {1280, 720}, true, 0, {7, {1280, 720}, {1, 1}}},
           {"not entered yet: by its configured size",
            two,
            none,
            {512, 384},
            true,
            0,
            {9, {1024, 768}, {2, 1}}},
           {"an output gone: the first", two, gone, {}, false, 0, {7, {1280, 720}, {1, 1}}},
           {"sizes that do not match the output's shape",
            one,
            on7,
            {1000, 1000},
            true,
            0,
            {7, {1920, 1080}, {1, 1}}},
       }) {
    WindowFacts w{c.entered, c.configured, c.fullScreen, c.fractional120};
    EXPECT_EQ(ChoosePlayScreen(c.outputs, w), c.expected) << c.what;
  }
  EXPECT_EQ(ChoosePlayScreen({}, {}), std::nullopt);
}

TEST(HeldPointer, HeldInsideTheCornerMotionByMotionAtTheScale) {
  struct Step {
    double dx, dy;
    TPoint expected;
  };
  struct Case {
    const char* what;
    Scale scale;
    TPoint start;
    std::vector<Step> steps;
  };
  for (const Case& c : std::vector<Case>{
           {"scale 1", {1, 1}, {100, 100}, {{10, -5, {110, 95}}, {-500, -500, {0, 0}}}},
           {"stops at the last pixel inside",
            {1, 1},
            {390, 290},
            {{3000, 2000, {399, 299}}, {-10, -10, {389, 289}}}},
           {"each motion stops on its own",
            {1, 1},
            {0, 0},
            {{-5000, -5000, {0, 0}}, {399, 299, {399, 299}}, {-10, -10, {389, 289}}}},
           {"scale 2: logical motion, physical place",
            {2, 1},
            {399, 299},
            {{-50, -30, {299, 239}}}},
           {"scale 1.5 keeps the fractions",
            {3, 2},
            {100, 100},
            {{1, 1, {101, 101}}, {1, 1, {103, 103}}, {-0.5, 0, {102, 103}}}},
       }) {
    HeldPointer p;
    p.Confine(TRect{0, 0, 400, 300});
    p.MoveTo(c.start.X, c.start.Y);
    for (const Step& s : c.steps) {
      p.MoveBy(s.dx, s.dy, c.scale);
      EXPECT_EQ(p.Position(), s.expected) << c.what;
    }
  }
}

TEST(HeldPointer, AWarpLandsInsideAndNothingHoldsAFreePointer) {
  HeldPointer p;
  p.Confine(TRect{0, 0, 400, 300});
  p.MoveTo(5000, -3);
  EXPECT_EQ(p.Position(), (TPoint{399, 0}));
  p.Confine(TRect{100, 100, 200, 200});  // a new area takes it in
  EXPECT_EQ(p.Position(), (TPoint{199, 100}));
  p.Confine(std::nullopt);
  p.MoveTo(1500, 900);
  EXPECT_EQ(p.Position(), (TPoint{1500, 900}));
  p.Confine(TRect{0, 0, 0, 0});  // an empty area holds nothing
  EXPECT_FALSE(p.Area());
}

TEST(FramePacer, OneCommitPerFrameAndWhatWaitedGoesOutAtTheCallback) {
  // r: a frame ready; d: the frame callback; h: the window hidden. Each step says whether a
  // commit goes out then.
  struct Case {
    const char* steps;
    const char* commits;
  };
  for (const Case& c : std::vector<Case>{
           {"r", "y"},          // the first frame goes at once
           {"rr", "yn"},        // the next waits for the callback
           {"rrd", "yny"},      // which sends it
           {"rrrrd", "ynnny"},  // four keys in one frame: one commit, with all of them
           {"rd", "yn"},        // a callback with nothing waiting sends nothing
           {"rdr", "yny"},      // after it, a frame goes at once again
           {"rrdd", "ynyn"},    // the commit at the callback asks for the next one
           {"rrhr", "ynny"},    // hidden: no callback will come, the next showing goes at once
       }) {
    FramePacer pacer;
    std::string got;
    for (const char* s = c.steps; *s; ++s) {
      bool commit = false;
      if (*s == 'r') commit = pacer.Ready();
      if (*s == 'd') commit = pacer.FrameDone();
      if (*s == 'h') pacer.Reset();
      if (commit) pacer.Committed();
      got += *s == 'h' ? 'n' : (commit ? 'y' : 'n');
    }
    EXPECT_EQ(got, c.commits) << c.steps;
  }
}

}  // namespace
