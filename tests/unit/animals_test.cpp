// The cat and the dog: centring, the reset at the first showing, the buttons, the pointer-follow.
#include "NullFixture.h"

namespace {

using namespace vcl;

constexpr Pixel kCatClear = 0xFF2918;  // 255, 41, 24
constexpr Pixel kDogClear = 0xFE2F1E;  // 254, 47, 30
constexpr Pixel kMaroon = 0x800000;

using AnimalsTest = PlayFixture;

struct Centring {
  TPoint screen;
  TPoint dog;
  TPoint cat;
};

class CentringTest : public PlayFixture, public ::testing::WithParamInterface<Centring> {
 protected:
  CentringTest() : PlayFixture(GetParam().screen) {}
};

TEST_P(CentringTest, RoundsHalvesToEven) {
  Application->Initialize();
  Application->CreateForm(Form1);
  CenterAnimals();
  EXPECT_EQ((TPoint{Form1->imgCao->Left(), Form1->imgCao->Top()}), GetParam().dog);
  EXPECT_EQ((TPoint{Form1->imgGato->Left(), Form1->imgGato->Top()}), GetParam().cat);
}

INSTANTIATE_TEST_SUITE_P(Screens, CentringTest,
                         ::testing::Values(
                             // 391.5 goes up to 392; 233, 387 and 266 are exact.
                             Centring{{1024, 768}, {392, 233}, {387, 266}},
                             // 392.5 goes down to 392, 234.5 to 234, 267.5 up to 268.
                             Centring{{1026, 771}, {392, 234}, {388, 268}},
                             // Where the middle lies at or past the pointer's edge (400, 300)
                             // the picture's grab point goes to the last pixel it reaches.
                             Centring{{1041, 900}, {299, 299}, {396, 199}},
                             Centring{{1366, 768}, {299, 233}, {299, 266}},
                             Centring{{1920, 1080}, {299, 199}, {299, 199}}));

TEST_F(AnimalsTest, TheFirstShowingShowsTheCatAtTheDogsCentredCornerWithItsVoice) {
  Start();
  EXPECT_EQ(CurrentAnimal, Cat);
  EXPECT_EQ(FollowPointer, -1);
  EXPECT_EQ((TPoint{GrabX, GrabY}), (TPoint{100, 100}));
  EXPECT_TRUE(Form1->imgGato->Visible());
  EXPECT_FALSE(Form1->imgCao->Visible());
  EXPECT_EQ((TPoint{Form1->imgGato->Left(), Form1->imgGato->Top()}), (TPoint{392, 233}));
  EXPECT_EQ(sounds.Played(), std::vector<std::string>{"IDR_WAVE_GATO"});
  // Sent towards (492, 333), held at the confinement's edge, still over the cat.
  EXPECT_GE(CallIndex("Warp 399,299"), 0);
  EXPECT_EQ(platform.PointerPosition(), (TPoint{399, 299}));
}

TEST_F(AnimalsTest, TheFirstFrameShowsTheCatOnTheWindowColourWithoutItsGround) {
  Start();
  bool catDrawn = false;
  int ground = 0;
  for (int y = 0; y < 768; ++y) {
    for (int x = 0; x < 1024; ++x) {
      const Pixel p = platform.ScreenPixel(x, y);
      EXPECT_NE(p, kCatClear) << x << "," << y;
      if (p == kCatClear) return;
      if (p != kMaroon) catDrawn = true;
      if (p == kMaroon) ++ground;
    }
  }
  EXPECT_TRUE(catDrawn);
  // Every pixel outside the cat's rectangle, and its see-through ones, show the window colour.
  EXPECT_GE(ground, 1024 * 768 - 250 * 236 + 19278);
  EXPECT_EQ(platform.ScreenPixel(392, 233 + 235), kMaroon);  // its bottom-left corner
}

TEST_F(AnimalsTest, TheFirstFrameIsTheColourFilledAroundTheCatAndOnlyTheCatSentAsPixels) {
  Start();
  EXPECT_EQ(platform.Presents(), 1);
  EXPECT_EQ(platform.LastPresented(), (std::vector<TRect>{{392, 233, 642, 469}}));
  EXPECT_EQ(platform.PixelsSent(), 250u * 236u);
  long filled = 0;
  for (const SolidArea& s : platform.LastFilled()) {
    EXPECT_EQ(s.Color, kMaroon);
    filled += static_cast<long>(s.Area.Width()) * s.Area.Height();
  }
  EXPECT_EQ(filled, 1024L * 768L - 250L * 236L);
  // The buffer is composed only under the cat: elsewhere it was never written.
  EXPECT_EQ(platform.Buffer()[0], 0u);
  EXPECT_EQ(platform.ScreenPixel(0, 0), kMaroon);
}

TEST_F(AnimalsTest, AnimalButtonSwapsOrPlaysByTheStateAndTheButton) {
  struct Case {
    std::uint8_t before;
    TMouseButton button;
    std::uint8_t after;
    const char* voice;
    bool swaps;
  };
  const Case cases[] = {
      {Dog, mbRight, Dog, "IDR_WAVE_CAO", false},  {Dog, mbLeft, Cat, "IDR_WAVE_GATO", true},
      {Dog, mbMiddle, Cat, "IDR_WAVE_GATO", true}, {Cat, mbLeft, Cat, "IDR_WAVE_GATO", false},
      {Cat, mbRight, Dog, "IDR_WAVE_CAO", true},   {Cat, mbMiddle, Dog, "IDR_WAVE_CAO", true},
  };
  Start();
  for (const auto& c : cases) {
    if (CurrentAnimal != c.before) AnimalButton(mbMiddle);
    TImage* shown = c.before == Dog ? Form1->imgCao : Form1->imgGato;
    TImage* other = c.before == Dog ? Form1->imgGato : Form1->imgCao;
    shown->SetLeft(50);
    shown->SetTop(60);
    GrabX = GrabY = 7;
    platform.ClearCalls();
    sounds.Clear();
    AnimalButton(c.button);
    const std::string label = std::to_string(c.before) + "/" + std::to_string(int(c.button));
    EXPECT_EQ(CurrentAnimal, c.after) << label;
    EXPECT_EQ(sounds.Played(), std::vector<std::string>{c.voice}) << label;
    EXPECT_EQ(shown->Visible(), !c.swaps) << label;
    EXPECT_EQ(other->Visible(), c.swaps) << label;
    if (c.swaps) {
      EXPECT_EQ((TPoint{other->Left(), other->Top()}), (TPoint{50, 60})) << label;
      EXPECT_EQ(platform.Calls(), std::vector<std::string>{"Warp 150,160"}) << label;
      EXPECT_EQ((TPoint{GrabX, GrabY}), (TPoint{100, 100})) << label;
    } else {
      EXPECT_TRUE(platform.Calls().empty()) << label;
      EXPECT_EQ((TPoint{GrabX, GrabY}), (TPoint{7, 7})) << label;
    }
  }
}

TEST_F(AnimalsTest, AStateThatIsNeitherAnimalTakesTheCatsRows) {
  Start();
  CurrentAnimal = 0;
  sounds.Clear();
  AnimalButton(mbLeft);
  EXPECT_EQ(sounds.Played(), std::vector<std::string>{"IDR_WAVE_GATO"});
  AnimalButton(mbRight);
  EXPECT_EQ(CurrentAnimal, Dog);
}

TEST_F(AnimalsTest, EachMoveBringsTheGrabPointUnderThePointerRepaintingOnlyWhereItWent) {
  Start();
  Feed({Mouse(EventKind::MouseMove, 399, 299)});
  EXPECT_EQ((TPoint{Form1->imgGato->Left(), Form1->imgGato->Top()}), (TPoint{299, 199}));
  // Only the place the cat entered is composed; what it left of its old place (the two areas
  // merged) is filled in the window's colour. Nothing else of the screen is touched.
  EXPECT_EQ(platform.LastPresented(), (std::vector<TRect>{{299, 199, 549, 435}}));
  EXPECT_EQ(platform.LastFilled(), (std::vector<SolidArea>{{{299, 435, 642, 469}, kMaroon},
                                                           {{549, 199, 642, 435}, kMaroon}}));
  EXPECT_EQ(platform.ScreenPixel(641, 468), kMaroon);
  Feed({Mouse(EventKind::MouseMove, 320, 210)});
  EXPECT_EQ((TPoint{Form1->imgGato->Left(), Form1->imgGato->Top()}), (TPoint{220, 110}));
}

struct Reach {
  TPoint screen;
  TPoint cat;  // after the first showing
};

class ReachTest : public PlayFixture, public ::testing::WithParamInterface<Reach> {
 protected:
  ReachTest() : PlayFixture(GetParam().screen) {}
};

TEST_P(ReachTest, OnEveryScreenThePointerReachesTheCatAndTheButtonsWork) {
  Start();
  EXPECT_EQ((TPoint{Form1->imgGato->Left(), Form1->imgGato->Top()}), GetParam().cat);
  ASSERT_EQ(platform.PointerPosition(), (TPoint{399, 299}));
  sounds.Clear();
  Feed({Mouse(EventKind::MouseMove, 399, 299)});
  EXPECT_EQ((TPoint{Form1->imgGato->Left(), Form1->imgGato->Top()}), (TPoint{299, 199}));
  Feed({Mouse(EventKind::MouseDown, 399, 299, mbRight)});
  EXPECT_EQ(CurrentAnimal, Dog);
  EXPECT_EQ((TPoint{Form1->imgCao->Left(), Form1->imgCao->Top()}), (TPoint{299, 199}));
  EXPECT_EQ(sounds.Played(), std::vector<std::string>{"IDR_WAVE_CAO"});
}

INSTANTIATE_TEST_SUITE_P(Screens, ReachTest,
                         ::testing::Values(Reach{{1024, 768}, {392, 233}},
                                           Reach{{1280, 1024}, {299, 199}},
                                           Reach{{1366, 768}, {299, 233}},
                                           Reach{{1920, 1080}, {299, 199}}));

struct ChangedScreen {
  TPoint before;
  TPoint after;
  TPoint cat;  // once the window covers the new screen
};

class ChangedScreenTest : public PlayFixture, public ::testing::WithParamInterface<ChangedScreen> {
 protected:
  ChangedScreenTest() : PlayFixture(GetParam().before) {}
};

TEST_P(ChangedScreenTest, APictureOutOfReachIsPlacedAsAtTheStartAndOneWithinReachStays) {
  Start();
  sounds.Clear();
  platform.SetScreen(GetParam().after);
  Feed({Simple(EventKind::ScreenChanged)});
  EXPECT_EQ((TPoint{Form1->imgGato->Left(), Form1->imgGato->Top()}), GetParam().cat);
  // The hidden dog, left where it was centred, follows the same rule.
  const TRect reach{0, 0, std::min(400, GetParam().after.X), std::min(300, GetParam().after.Y)};
  EXPECT_FALSE(Intersect(Form1->imgCao->BoundsRect(), reach).IsEmpty());
  // Nothing else of the play changes: no voice, the cat shown, the pointer where it was.
  EXPECT_TRUE(sounds.Played().empty());
  EXPECT_EQ(CurrentAnimal, Cat);
  EXPECT_EQ(platform.PointerPosition(), (TPoint{399, 299}));
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ChangedScreenTest,
    ::testing::Values(
        // Within reach: a larger or smaller screen leaves the cat where it is.
        ChangedScreen{{1920, 1080}, {1024, 768}, {299, 199}},
        ChangedScreen{{1024, 768}, {3840, 2160}, {392, 233}},
        ChangedScreen{{1920, 1080}, {320, 240}, {299, 199}},
        // Out of reach on a screen smaller than the cat's place: centred on the new one.
        ChangedScreen{{1024, 768}, {320, 200}, {35, -18}},
        ChangedScreen{{1920, 1080}, {256, 192}, {3, -22}}));

TEST_F(AnimalsTest, ALeftPressBesideTheCatHoldsTheMouseAwayFromIt) {
  Start();
  Feed({Mouse(EventKind::MouseMove, 399, 299)});
  ASSERT_EQ((TPoint{Form1->imgGato->Left(), Form1->imgGato->Top()}), (TPoint{299, 199}));
  sounds.Clear();
  // Pressed left of the cat and moved over it with the button held: it stays, and says nothing.
  Feed({Mouse(EventKind::MouseMove, 100, 250), Mouse(EventKind::MouseDown, 100, 250, mbLeft),
        Mouse(EventKind::MouseMove, 350, 250), Mouse(EventKind::MouseMove, 360, 260)});
  EXPECT_EQ((TPoint{Form1->imgGato->Left(), Form1->imgGato->Top()}), (TPoint{299, 199}));
  Feed({Mouse(EventKind::MouseUp, 360, 260, mbLeft), Mouse(EventKind::MouseMove, 370, 270)});
  EXPECT_EQ((TPoint{Form1->imgGato->Left(), Form1->imgGato->Top()}), (TPoint{270, 170}));
  EXPECT_TRUE(sounds.Played().empty());
}

TEST_F(AnimalsTest, ALeftPressThatSwapsSendsMotionToTheHiddenDogUntilRelease) {
  Start();
  Feed({Mouse(EventKind::MouseMove, 399, 299), Mouse(EventKind::MouseDown, 399, 299, mbRight),
        Mouse(EventKind::MouseUp, 399, 299, mbRight)});
  ASSERT_EQ(CurrentAnimal, Dog);
  ASSERT_EQ((TPoint{Form1->imgCao->Left(), Form1->imgCao->Top()}), (TPoint{299, 199}));
  sounds.Clear();
  Feed({Mouse(EventKind::MouseDown, 399, 299, mbLeft), Mouse(EventKind::MouseMove, 350, 250)});
  EXPECT_EQ(CurrentAnimal, Cat);
  EXPECT_EQ((TPoint{Form1->imgGato->Left(), Form1->imgGato->Top()}), (TPoint{299, 199}));
  EXPECT_EQ((TPoint{Form1->imgCao->Left(), Form1->imgCao->Top()}), (TPoint{250, 150}));
  // A right press meanwhile also goes to the dog; the reaction follows the state (the cat).
  Feed({Mouse(EventKind::MouseDown, 10, 10, mbRight)});
  EXPECT_EQ(CurrentAnimal, Dog);
  EXPECT_EQ(sounds.Played(), (std::vector<std::string>{"IDR_WAVE_GATO", "IDR_WAVE_CAO"}));
  // That swap placed the dog at the cat's corner, wherever the hidden dog had been carried.
  EXPECT_EQ((TPoint{Form1->imgCao->Left(), Form1->imgCao->Top()}), (TPoint{299, 199}));
  Feed({Mouse(EventKind::MouseUp, 10, 10, mbLeft), Mouse(EventKind::MouseMove, 5, 5)});
  // Released: the move at (5, 5) lies over no picture and nothing follows it.
  EXPECT_EQ((TPoint{Form1->imgCao->Left(), Form1->imgCao->Top()}), (TPoint{299, 199}));
}

TEST_F(AnimalsTest, AMiddleDoubleClickSwapsTwiceAndPlaysBothVoices) {
  Start();
  sounds.Clear();
  Feed({Mouse(EventKind::MouseDown, 399, 299, mbMiddle),
        Mouse(EventKind::MouseUp, 399, 299, mbMiddle),
        Mouse(EventKind::MouseDown, 399, 299, mbMiddle, true),
        Mouse(EventKind::MouseUp, 399, 299, mbMiddle)});
  EXPECT_EQ(sounds.Played(), (std::vector<std::string>{"IDR_WAVE_CAO", "IDR_WAVE_GATO"}));
  EXPECT_EQ(CurrentAnimal, Cat);
  EXPECT_TRUE(Form1->imgGato->Visible());
  EXPECT_FALSE(Form1->imgCao->Visible());
}

TEST_F(AnimalsTest, TheDogIsDrawnWithoutItsGroundToo) {
  Start();
  Feed({Mouse(EventKind::MouseDown, 399, 299, mbRight)});
  ASSERT_TRUE(Form1->imgCao->Visible());
  const TRect dog = Form1->imgCao->BoundsRect();
  int drawn = 0;
  for (int y = dog.Top; y < dog.Bottom; ++y)
    for (int x = dog.Left; x < dog.Right; ++x) {
      const Pixel p = platform.ScreenPixel(x, y);
      EXPECT_NE(p, kDogClear);
      drawn += p != kMaroon;
    }
  EXPECT_GT(drawn, 241 * 302 - 22789 - 2000);
}

}  // namespace
