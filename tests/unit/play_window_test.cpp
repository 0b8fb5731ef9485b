// The play window's life: creation, the first showing, and the two roads to the end.
#include "NullFixture.h"
#include "vcl/Keys.h"

namespace {

using namespace vcl;

using PlayWindowTest = PlayFixture;

TEST_F(PlayWindowTest, CreationBuildsTheStoredWindowAndOnCreateFitsItToTheScreen) {
  Application->Initialize();
  Application->CreateForm(Form1);
  ASSERT_NE(Form1, nullptr);
  EXPECT_EQ(Application->MainForm(), Form1);
  ASSERT_NE(Form1->imgCao, nullptr);
  ASSERT_NE(Form1->imgGato, nullptr);
  // The window came into being maximized, borderless, at the screen's corner.
  EXPECT_TRUE(platform.Window().Maximized);
  EXPECT_TRUE(platform.Window().Borderless);
  EXPECT_EQ(platform.Window().Bounds, (TRect{0, 0, 1024, 768}));
  EXPECT_EQ(Form1->Color(), clMaroon);
  EXPECT_TRUE(Form1->KeyPreview());
  EXPECT_TRUE(Form1->DoubleBuffered());
  EXPECT_EQ(Form1->WindowState(), wsMaximized);
  EXPECT_EQ(Form1->NormalBounds(), (TRect{-10, 0, 1018, 696}));
  EXPECT_EQ(platform.Confinement(), (TRect{0, 0, 400, 300}));
  EXPECT_FALSE(platform.WindowVisible());
  // The pictures as stored, before the first showing moves them.
  EXPECT_EQ(Form1->imgCao->BoundsRect(), (TRect{156, 59, 156 + 241, 59 + 302}));
  EXPECT_EQ(Form1->imgGato->BoundsRect(), (TRect{431, 97, 431 + 250, 97 + 236}));
  EXPECT_TRUE(Form1->imgCao->Visible());
  EXPECT_FALSE(Form1->imgGato->Visible());
  EXPECT_TRUE(Form1->imgCao->AutoSize() && Form1->imgCao->Transparent());
  EXPECT_TRUE(Form1->imgGato->AutoSize() && Form1->imgGato->Transparent());
  // The program's icon went to the window, whole and opaque.
  EXPECT_EQ(platform.IconSize(), (TPoint{32, 32}));
  ASSERT_EQ(platform.Icon().size(), 32u * 32u);
  EXPECT_TRUE(std::all_of(platform.Icon().begin(), platform.Icon().end(),
                          [](std::uint32_t p) { return (p >> 24) == 0xFF; }));
}

class ConfinementTest : public PlayFixture, public ::testing::WithParamInterface<TPoint> {
 protected:
  ConfinementTest() : PlayFixture(GetParam()) {}
};

TEST_P(ConfinementTest, IsTheTopLeft400By300WhateverTheScreen) {
  Start();
  EXPECT_EQ(platform.Confinement(), (TRect{0, 0, 400, 300}));
  EXPECT_EQ(platform.Window().Bounds, (TRect{0, 0, GetParam().X, GetParam().Y}));
  EXPECT_FALSE(platform.PointerVisible());
  EXPECT_TRUE(platform.WindowVisible());
  // The first frame fills the whole screen.
  EXPECT_EQ(platform.ScreenPixel(0, 0), 0x800000u);
  EXPECT_EQ(platform.ScreenPixel(GetParam().X - 1, GetParam().Y - 1), 0x800000u);
}

INSTANTIATE_TEST_SUITE_P(Screens, ConfinementTest,
                         ::testing::Values(TPoint{640, 480}, TPoint{1024, 768}, TPoint{1280, 1024},
                                           TPoint{1920, 1080}, TPoint{3840, 2160}));

class ScreenChangeTest : public PlayFixture,
                         public ::testing::WithParamInterface<std::vector<TPoint>> {
 protected:
  ScreenChangeTest() : PlayFixture({1280, 1024}) {}
};

// Each step is the screen the backend reports from then on.
TEST_P(ScreenChangeTest, TheWindowCoversTheScreenAsItNowIsAndRepaintsItWhole) {
  Start();
  for (const TPoint screen : GetParam()) {
    SCOPED_TRACE(std::to_string(screen.X) + "x" + std::to_string(screen.Y));
    platform.SetScreen(screen);
    platform.ClearCalls();
    const int presents = platform.Presents();
    Feed({Simple(EventKind::ScreenChanged)});
    const TRect whole{0, 0, screen.X, screen.Y};
    // The bounds go to the backend even when the size stayed: the screen may lie elsewhere.
    EXPECT_GE(CallIndex("SetWindowBounds 0,0," + std::to_string(screen.X) + "," +
                        std::to_string(screen.Y)),
              0);
    EXPECT_EQ(Form1->BoundsRect(), whole);
    // One frame paints every pixel of the screen: the colour around the cat, and the cat.
    EXPECT_EQ(platform.Presents(), presents + 1);
    long painted = FilledAround(Form1->imgGato->BoundsRect(), 0x800000);
    for (const TRect& r : platform.LastPresented()) painted += long{r.Width()} * r.Height();
    EXPECT_EQ(painted, long{screen.X} * screen.Y);
    for (const TPoint corner : {TPoint{0, 0}, TPoint{screen.X - 1, 0}, TPoint{0, screen.Y - 1},
                                TPoint{screen.X - 1, screen.Y - 1}})
      EXPECT_EQ(platform.ScreenPixel(corner.X, corner.Y), 0x800000u);
    // The confinement is the program's, and the framework leaves it as the program set it.
    EXPECT_EQ(platform.Confinement(), (TRect{0, 0, 400, 300}));
  }
}

INSTANTIATE_TEST_SUITE_P(Changes, ScreenChangeTest,
                         ::testing::Values(
                             // The resolution raised, then lowered below where it started.
                             std::vector<TPoint>{{1920, 1200}, {1024, 768}},
                             // Another primary monitor of the same size, then a smaller one.
                             std::vector<TPoint>{{1280, 1024}, {800, 600}}));

TEST_F(PlayWindowTest, TheFirstShowingMaximizesHidesThePointerAndActivatesOnce) {
  Start();
  const int shown = CallIndex("ShowWindow 1");
  const int hidden = CallIndex("PointerVisible 0");
  ASSERT_GE(shown, 0);
  EXPECT_GT(hidden, shown);
  EXPECT_EQ(sounds.Played(), std::vector<std::string>{"IDR_WAVE_GATO"});
  const TRect cat = Form1->imgGato->BoundsRect();
  Feed({Simple(EventKind::FocusLost), Simple(EventKind::FocusGained)});
  // Coming back from another program changes nothing: no voice, the pictures stay.
  EXPECT_EQ(sounds.Played(), std::vector<std::string>{"IDR_WAVE_GATO"});
  EXPECT_EQ(Form1->imgGato->BoundsRect(), cat);
  EXPECT_FALSE(Application->Terminated());
}

TEST_F(PlayWindowTest, CloseRequestReleasesHidesThenWaitsRestoresReleasesAndEnds) {
  Start();
  platform.ClearCalls();
  Feed({Simple(EventKind::CloseRequest), Key('A')});
  EXPECT_EQ(platform.Calls(),
            (std::vector<std::string>{"Confine none", "ShowWindow 0", "Pause 1500",
                                      "SetWindowBounds -10,0,1018,696", "Confine none"}));
  EXPECT_EQ(Form1->WindowState(), wsNormal);
  EXPECT_TRUE(Application->Terminated());
  // The key queued behind the close request was never handled.
  EXPECT_EQ(sounds.Played(), std::vector<std::string>{"IDR_WAVE_GATO"});
}

TEST_F(PlayWindowTest, EscapeSaysGoodbyeWaitsWithTheWindowShownThenLeavesMaximized) {
  Start();
  platform.ClearCalls();
  Feed({Key(VK_ESCAPE), Char('\x1b'), Key('A')});
  EXPECT_EQ(sounds.Played().back(), "IDR_WAVE_TCHA");
  EXPECT_EQ(CallIndex("ShowWindow 0"), -1);
  const int pause = CallIndex("Pause 1500");
  ASSERT_GE(pause, 0);
  EXPECT_EQ(CallIndex("SetWindowBounds -10,0,1018,696"), pause + 1);
  EXPECT_EQ(CallIndex("Confine none"), pause + 2);
  EXPECT_TRUE(Application->Terminated());
  EXPECT_FALSE(platform.Confinement().has_value());
  EXPECT_EQ(sounds.Played().size(), 2u);
}

}  // namespace
