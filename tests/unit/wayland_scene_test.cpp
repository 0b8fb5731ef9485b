// The Wayland session shows the play window as a scene: one colour and the kept pictures at their
// places. Driven by the toy's own frames, the scene must show what the framework composes; and a
// frame the scene cannot tell must be refused, not shown wrong.
#include "NullFixture.h"
#include "platform/wayland/SceneModel.h"

namespace {

using namespace vcl;
using waylandbackend::SceneChange;
using waylandbackend::SceneModel;
using waylandbackend::ScenePicture;

// The null backend, with every frame also told to a scene.
class ScenePlatform : public nullplatform::NullPlatform {
 public:
  // The scene must hand out the same picture number as the null backend, so both index their
  // pictures alike; the pixels and the opaque flags are copied so that ScenePixel can render them
  // later.
  int KeepPicture(std::int32_t width, std::int32_t height, std::span<const Pixel> pixels,
                  std::span<const std::uint8_t> opaque) override {
    const int n = NullPlatform::KeepPicture(width, height, pixels, opaque);
    EXPECT_EQ(scene.AddPicture(width, height), n);
    keptPixels.emplace_back(pixels.begin(), pixels.end());
    keptOpaque.emplace_back(opaque.begin(), opaque.end());
    return n;
  }
  // Paints as the null backend does, then gives the same frame and the current screen size to the
  // scene; each frame the scene refuses is counted.
  void PaintFrame(std::span<const SolidArea> solid, std::span<const TRect> composed,
                  std::span<const PictureArea> pictures) override {
    NullPlatform::PaintFrame(solid, composed, pictures);
    if (!scene.Apply(solid, composed, pictures, ScreenSize())) ++refused;
  }

  // The scene's pixel: the colour, under the shown pictures' opaque pixels.
  Pixel ScenePixel(int x, int y) const {
    // Starts from the scene's single colour; pictures are laid on in order, so a later shown
    // picture covers an earlier one. A transparent picture adds only its opaque pixels. For
    // example, at origin (50, 0) with width 10, screen (55, 3) reads index 3 * 10 + 5 = 35.
    Pixel p = scene.Color();
    for (std::size_t n = 0; n < scene.Pictures().size(); ++n) {
      const ScenePicture& s = scene.Pictures()[n];
      const int px = x - s.Origin.X, py = y - s.Origin.Y;
      if (!s.Shown || px < 0 || py < 0 || px >= s.Width || py >= s.Height) continue;
      const std::size_t i = static_cast<std::size_t>(py) * s.Width + px;
      if (!s.Transparent || keptOpaque[n][i]) p = keptPixels[n][i];
    }
    return p;
  }

  SceneModel scene;
  // Indexed by the picture number that KeepPicture returns.
  std::vector<std::vector<Pixel>> keptPixels;
  std::vector<std::vector<std::uint8_t>> keptOpaque;
  int refused = 0;
};

class SceneTest : public PlayFixture {
 protected:
  // The base setup runs first, then frames are sent to scenePlatform, which is set to keep
  // pictures.
  void SetUp() override {
    PlayFixture::SetUp();
    vcl::SetActivePlatform(&scenePlatform);
    scenePlatform.SetKeepsPictures(true);
  }

  // Pushes onto scenePlatform rather than the fixture's own platform, then lets the application
  // handle the queue.
  void Feed(std::initializer_list<Event> events) {
    for (const auto& e : events) scenePlatform.Push(e);
    vcl::Application->Run();
  }

  // Compares every pixel of the 1024x768 screen; all mismatches fail the test, but only the first
  // three are reported.
  void ExpectSceneAsScreen(const char* step) {
    EXPECT_EQ(scenePlatform.refused, 0) << step;
    int wrong = 0;
    for (int y = 0; y < 768; ++y)
      for (int x = 0; x < 1024; ++x)
        if (scenePlatform.ScenePixel(x, y) != scenePlatform.ScreenPixel(x, y) && ++wrong <= 3)
          ADD_FAILURE() << step << ": pixel " << x << "," << y << " is " << std::hex
                        << scenePlatform.ScenePixel(x, y) << ", not "
                        << scenePlatform.ScreenPixel(x, y);
  }

  ScenePlatform scenePlatform;
};

TEST_F(SceneTest, TheToysFramesAreScenesThatShowWhatComposingShows) {
  Start();
  ExpectSceneAsScreen("the first showing");
  // The scripted random values fix where each step places the pictures.
  ScriptRandom({0.1, 0.5, 0.9, 0.0});
  Feed({Key('A')});
  ExpectSceneAsScreen("a key");
  Feed({Mouse(EventKind::MouseMove, 399, 299)});
  ExpectSceneAsScreen("the cat carried");
  Feed({Mouse(EventKind::MouseDown, 399, 299, mbRight),
        Mouse(EventKind::MouseUp, 399, 299, mbRight)});
  ASSERT_TRUE(Form1->imgCao->Visible());
  ExpectSceneAsScreen("the dog in the cat's place");
  Feed({Mouse(EventKind::MouseMove, 0, 0)});
  ExpectSceneAsScreen("the dog carried up and left, partly off the window");
  Event expose = Simple(EventKind::Expose);
  expose.Area = {300, 200, 500, 400};
  Feed({expose});
  ExpectSceneAsScreen("an exposure");
  Feed({Mouse(EventKind::MouseDown, 0, 0, mbMiddle), Mouse(EventKind::MouseUp, 0, 0, mbMiddle)});
  ExpectSceneAsScreen("the cat back");
}

TEST(SceneModelTest, AFrameTellsWhatItChanged) {
  SceneModel scene;
  const int cat = scene.AddPicture(10, 10);
  const int dog = scene.AddPicture(10, 10);
  const TPoint window{100, 100};
  const SolidArea all{{0, 0, 100, 100}, 0x123456};
  // The first frame sets the colour and shows no picture.
  auto change = scene.Apply({&all, 1}, {}, {}, window);
  ASSERT_TRUE(change);
  EXPECT_TRUE(change->Color);
  EXPECT_TRUE(change->Pictures.empty());

  // The cat shows; the same colour again is no change of colour.
  const SolidArea left{{0, 0, 50, 100}, 0x123456};
  // Cat is number 0, placed at (50, 0) with its transparent flag set, over the same colour as the
  // rest.
  const PictureArea catArea{{50, 0, 60, 10}, 0x123456, {cat, {50, 0}, true}};
  change = scene.Apply({&left, 1}, {}, {&catArea, 1}, window);
  ASSERT_TRUE(change);
  EXPECT_FALSE(change->Color);
  EXPECT_EQ(change->Pictures, std::vector<int>{cat});
  EXPECT_TRUE(scene.Pictures()[cat].Shown);

  // A frame away from the cat leaves it; one that paints over it without placing it hides it.
  const SolidArea corner{{0, 50, 10, 60}, 0x123456};
  // This frame touches only {0, 50, 10, 60}, away from the cat, so no picture changes.
  change = scene.Apply({&corner, 1}, {}, {}, window);
  ASSERT_TRUE(change);
  EXPECT_TRUE(change->Pictures.empty());
  const PictureArea dogArea{{0, 0, 10, 10}, 0x123456, {dog, {0, 0}, false}};
  const SolidArea overCat{{50, 0, 60, 10}, 0x123456};
  // Painting the cat's place solid without placing it hides the cat, and the dog shows opaque, so
  // both pictures change.
  change = scene.Apply({&overCat, 1}, {}, {&dogArea, 1}, window);
  ASSERT_TRUE(change);
  EXPECT_EQ(change->Pictures, (std::vector<int>{cat, dog}));
  EXPECT_FALSE(scene.Pictures()[cat].Shown);
  EXPECT_TRUE(scene.Pictures()[dog].Shown);
  EXPECT_FALSE(scene.Pictures()[dog].Transparent);
}

// Each case asks for something a single colour plus placed pictures cannot show; the scene must
// refuse the frame and keep its colour and pictures exactly as they were.
TEST(SceneModelTest, FramesThatAreNoSceneAreRefusedAndChangeNothing) {
  const TPoint window{100, 100};
  const SolidArea all{{0, 0, 100, 100}, 0x111111};
  const SolidArea halfNew{{0, 0, 50, 100}, 0x222222};
  const SolidArea top{{0, 0, 100, 50}, 0x111111};
  const SolidArea bottomOther{{0, 50, 100, 100}, 0x333333};
  const TRect composed{0, 0, 10, 10};
  const PictureArea catHere{{0, 0, 10, 10}, 0x111111, {0, {0, 0}, true}};
  const PictureArea catThere{{20, 0, 30, 10}, 0x111111, {0, {20, 0}, true}};
  const PictureArea unknown{{0, 0, 10, 10}, 0x111111, {7, {0, 0}, true}};
  const PictureArea catOnOther{{0, 0, 10, 10}, 0x444444, {0, {0, 0}, true}};
  struct Case {
    const char* what;
    std::vector<SolidArea> solid;
    std::vector<TRect> composed;
    std::vector<PictureArea> pictures;
  };
  const Case cases[] = {
      {"composed pixels", {}, {composed}, {}},
      {"a new colour over half the window", {halfNew}, {}, {}},
      {"two colours in one frame", {top, bottomOther}, {}, {}},
      {"one picture in two places", {}, {}, {catHere, catThere}},
      {"a picture never kept", {}, {}, {unknown}},
      {"a picture over another colour than the rest", {top}, {}, {catOnOther}},
  };
  for (const Case& c : cases) {
    SceneModel scene;
    scene.AddPicture(10, 10);
    // A frame the scene can show comes first, so there is a known state to compare against.
    ASSERT_TRUE(scene.Apply({&all, 1}, {}, {}, window));
    const std::vector<ScenePicture> before = scene.Pictures();
    EXPECT_FALSE(scene.Apply(c.solid, c.composed, c.pictures, window)) << c.what;
    EXPECT_EQ(scene.Color(), 0x111111u) << c.what;
    // Comparing the whole picture list catches any change to shown state, place or flag made
    // before the refusal.
    EXPECT_EQ(scene.Pictures(), before) << c.what;
  }
}

}  // namespace
