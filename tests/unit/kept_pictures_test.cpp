// A backend that keeps the pictures and draws them itself: the screen shows what composing would
// show, and no pixel is sent from the buffer.
#include "NullFixture.h"

namespace {

using namespace vcl;

class KeptPicturesTest : public PlayFixture {
 protected:
  void SetUp() override {
    PlayFixture::SetUp();
    platform.SetKeepsPictures(true);
  }

  // Every pixel of the screen is the topmost shown animal's where that animal is opaque, and the
  // window's colour everywhere else.
  void ExpectScreenAsComposed(const char* step) {
    const Pixel ground = ColorToPixel(Form1->Color());
    int wrong = 0;
    for (int y = 0; y < 768; ++y) {
      for (int x = 0; x < 1024; ++x) {
        Pixel want = ground;
        for (const TImage* shown : {Form1->imgCao, Form1->imgGato}) {
          if (!shown->Visible()) continue;
          const TBitmap& picture = *shown->Picture();
          const int px = x - shown->Left();
          const int py = y - shown->Top();
          if (px >= 0 && py >= 0 && px < picture.Width() && py < picture.Height() &&
              picture.PixelAt(px, py) != picture.TransparentColor())
            want = picture.PixelAt(px, py);
        }
        if (platform.ScreenPixel(x, y) != want && ++wrong <= 3)
          ADD_FAILURE() << step << ": pixel " << x << "," << y << " is " << std::hex
                        << platform.ScreenPixel(x, y) << ", not " << want;
      }
    }
  }
};

TEST_F(KeptPicturesTest, TheScreenIsAsComposedThroughShowingKeysMovesSwapsAndExposures) {
  Start();
  ExpectScreenAsComposed("the first showing");
  ScriptRandom({0.1, 0.5, 0.9, 0.0});
  Feed({Key('A')});
  ExpectScreenAsComposed("a key");
  Feed({Mouse(EventKind::MouseMove, 399, 299)});
  ExpectScreenAsComposed("the first move");
  Feed({Mouse(EventKind::MouseDown, 399, 299, mbRight),
        Mouse(EventKind::MouseUp, 399, 299, mbRight)});
  ASSERT_TRUE(Form1->imgCao->Visible());
  ExpectScreenAsComposed("the dog");
  Feed({Mouse(EventKind::MouseMove, 350, 250)});
  ExpectScreenAsComposed("the dog carried");
  Event expose = Simple(EventKind::Expose);
  expose.Area = {300, 200, 500, 400};
  Feed({expose});
  ExpectScreenAsComposed("an exposure");

  // Each picture was handed over once, at its first showing, and not a pixel went through the
  // buffer.
  EXPECT_EQ(platform.KeptPictures(), 2);
  EXPECT_EQ(std::count_if(platform.Calls().begin(), platform.Calls().end(),
                          [](const std::string& c) { return c.rfind("KeepPicture", 0) == 0; }),
            2);
  EXPECT_EQ(platform.PixelsSent(), 0u);
}

TEST_F(KeptPicturesTest, AKeyPaintsTheKeptCatOverTheNewColourAndFillsTheRest) {
  Start();
  const TRect cat = Form1->imgGato->BoundsRect();
  ScriptRandom({0.1, 0.5, 0.9, 0.0});
  Feed({Key('A')});
  const Pixel color = ColorToPixel(Form1->Color());
  ASSERT_EQ(platform.LastPictures().size(), 1u);
  const PictureArea& area = platform.LastPictures()[0];
  EXPECT_EQ(area.Area, cat);
  EXPECT_EQ(area.Ground, color);
  EXPECT_EQ(area.Layer.Origin, (TPoint{cat.Left, cat.Top}));
  EXPECT_TRUE(area.Layer.Transparent);
  EXPECT_TRUE(platform.LastPresented().empty());
  EXPECT_EQ(FilledAround(cat, color), 1024L * 768L - cat.Width() * cat.Height());
}

// A picture area shows one kept picture: where two pictures overlap, the window system cannot paint
// them from what it keeps, and the framework composes them.
TEST_F(KeptPicturesTest, TwoPicturesThatOverlapAreComposedWhereTheyOverlap) {
  Start();
  Form1->imgCao->SetBounds(Form1->imgGato->Left() + 120, Form1->imgGato->Top() + 100,
                           Form1->imgCao->Width(), Form1->imgCao->Height());
  Form1->imgCao->SetVisible(true);
  Feed({});
  ExpectScreenAsComposed("the dog over the cat");
  EXPECT_FALSE(platform.LastPresented().empty());
  for (const PictureArea& p : platform.LastPictures()) {
    EXPECT_TRUE(Intersect(p.Area, Form1->imgGato->BoundsRect()).IsEmpty() ||
                Intersect(p.Area, Form1->imgCao->BoundsRect()).IsEmpty());
  }
}

}  // namespace
