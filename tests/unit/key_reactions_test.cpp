// Every key but Tab: a new colour from three draws and a sound from a fourth.
#include <cmath>

#include "NullFixture.h"
#include "vcl/Keys.h"

namespace {

using namespace vcl;

// Each test begins with the program already started. Sounds are cleared after Start, so only the
// sounds its own keys cause are seen.
class KeyReactionsTest : public PlayFixture {
 protected:
  void SetUp() override {
    PlayFixture::SetUp();
    Start();
    sounds.Clear();
  }
  // A draw that Trunc(Random * 256) turns into `component`.
  static double Component(int component) { return (component + 0.5) / 256.0; }
  // The middle of the n-th of fourteen equal slices of [0,1); the extremes test shows that 0 maps
  // to sound 1 and just under 1 to sound 14.
  static double Sound(int n) { return (n - 1 + 0.5) / 14.0; }
};

// The colour is low + mid*255 + high*65025, not a byte-per-channel packing. For example,
// 255,255,255 gives 255 + 65025 + 16581375 = 0xFE01FF, and mid 255 alone gives 65025 = 0x00FE01.
TEST_F(KeyReactionsTest, TheColourIsFormedWithWeights1And255And65025) {
  struct Case {
    int low, mid, high;
    std::int32_t color;
  };
  const Case cases[] = {
      {0, 0, 0, 0},          {255, 255, 255, 0xFE01FF}, {1, 0, 0, 1},
      {0, 1, 0, 255},        {0, 0, 1, 65025},          {10, 20, 30, 10 + 20 * 255 + 30 * 65025},
      {255, 0, 0, 0x0000FF}, {0, 255, 0, 0x00FE01},     {0, 0, 255, 0xFD02FF},
  };
  for (const auto& c : cases) {
    ScriptRandom({Component(c.low), Component(c.mid), Component(c.high), Sound(3)});
    Feed({Key('A')});
    EXPECT_EQ(ColorLow, c.low);
    EXPECT_EQ(ColorMid, c.mid);
    EXPECT_EQ(ColorHigh, c.high);
    EXPECT_EQ(BackColor, c.color);
    EXPECT_EQ(Form1->Color(), c.color);
    // The whole screen shows it at the next redraw, the picture over it.
    EXPECT_EQ(platform.ScreenPixel(0, 0), ColorToPixel(c.color));
    EXPECT_EQ(platform.ScreenPixel(1023, 767), ColorToPixel(c.color));
  }
}

// One key gives one present covering only the cat's rectangle. Exactly its width*height pixels are
// sent, and the rest of the window is filled with the colour on the platform side.
TEST_F(KeyReactionsTest, AKeyFillsTheWindowAroundTheShownPictureAndSendsOnlyThePicture) {
  const TRect cat = Form1->imgGato->BoundsRect();
  const int presents = platform.Presents();
  const std::uint64_t sent = platform.PixelsSent();
  ScriptRandom({Component(10), Component(20), Component(30), Sound(1)});
  Feed({Key('A')});
  const Pixel color = ColorToPixel(10 + 20 * 255 + 30 * 65025);
  EXPECT_EQ(platform.Presents(), presents + 1);
  EXPECT_EQ(platform.LastPresented(), std::vector<TRect>{cat});
  EXPECT_EQ(platform.PixelsSent() - sent, static_cast<std::uint64_t>(cat.Width() * cat.Height()));
  EXPECT_EQ(FilledAround(cat, color), 1024L * 768L - cat.Width() * cat.Height());
  // Around the cat, inside its rectangle, the new colour is composed into the buffer too.
  EXPECT_EQ(platform.ScreenPixel(cat.Left, cat.Bottom - 1), color);
  // Inside the cat's rectangle the colour is composed into the buffer. Buffer()[0] lies outside it
  // and stays 0, because the fill around the cat never goes through the buffer.
  EXPECT_EQ(platform.Buffer()[static_cast<std::size_t>(cat.Bottom - 1) * 1024 + cat.Left], color);
  EXPECT_EQ(platform.Buffer()[0], 0u);
}

TEST_F(KeyReactionsTest, DrawsLowMidHighThenTheSoundForEveryKey) {
  ScriptRandom({Component(7), Component(8), Component(9), Sound(12)});
  // A function key still takes all four draws, in the order low, mid, high, sound.
  Feed({Key(VK_F1 + 4)});
  EXPECT_EQ(draws, 4);
  EXPECT_EQ((std::vector<int>{ColorLow, ColorMid, ColorHigh}), (std::vector<int>{7, 8, 9}));
  EXPECT_EQ(sounds.Played(), std::vector<std::string>{"IDR_WAVE12"});
}

TEST_F(KeyReactionsTest, TheSoundNumberStaysWithin1To14AtTheGeneratorsExtremes) {
  const double justUnderOne = std::nextafter(1.0, 0.0);
  ScriptRandom({0.0, 0.0, 0.0, 0.0});
  Feed({Key('A')});
  ScriptRandom({justUnderOne, justUnderOne, justUnderOne, justUnderOne});
  Feed({Key('A')});
  EXPECT_EQ(sounds.Played(), (std::vector<std::string>{"IDR_WAVE1", "IDR_WAVE14"}));
  // Just under 1 gives 255 for each component, hence 0xFE01FF.
  EXPECT_EQ(BackColor, 0xFE01FF);
}

// Escape's key-down uses the fourth draw but plays the farewell instead of a numbered sound. The
// program ends only at the Escape character, after a pause of 1500 ms.
TEST_F(KeyReactionsTest, EscapeTakesTheFourthDrawButPlaysTheFarewellAndEnds) {
  ScriptRandom({Component(1), Component(2), Component(3), Sound(5)});
  Feed({Key(VK_ESCAPE)});
  EXPECT_EQ(draws, 4);
  EXPECT_EQ(sounds.Played(), std::vector<std::string>{"IDR_WAVE_TCHA"});
  EXPECT_FALSE(Application->Terminated());
  Feed({Char('\x1b')});
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(platform.PausedMs(), 1500u);
}

TEST_F(KeyReactionsTest, CtrlBracketEndsTheProgramWithAKeySound) {
  ScriptRandom({0, 0, 0, Sound(2), 0, 0, 0, Sound(9)});
  // Ctrl and Ctrl+[ each take four draws and play a sound; the '\x1b' character that follows ends
  // the program.
  Feed({Key(VK_CONTROL, ssCtrl), Key(VK_OEM_4, ssCtrl), Char('\x1b')});
  // The sound follows the key code, the ending follows the character.
  EXPECT_EQ(sounds.Played(), (std::vector<std::string>{"IDR_WAVE2", "IDR_WAVE9"}));
  EXPECT_TRUE(Application->Terminated());
}

TEST_F(KeyReactionsTest, TabAndShiftTabDoNothingWhileCtrlTabReacts) {
  const int presents = platform.Presents();
  Feed({Key(VK_TAB), Char('\t'), Key(VK_TAB, ssShift), Char('\t')});
  EXPECT_TRUE(sounds.Played().empty());
  // Tab and Shift+Tab present nothing, play nothing and leave the colour maroon, yet Ctrl+Tab
  // plays one sound.
  EXPECT_EQ(platform.Presents(), presents);
  EXPECT_EQ(Form1->Color(), clMaroon);
  Feed({Key(VK_TAB, ssCtrl)});
  EXPECT_EQ(sounds.Played().size(), 1u);
}

TEST_F(KeyReactionsTest, EachAutoRepeatRepeatsTheWholeReactionAndReleasesDoNothing) {
  ScriptRandom(
      {Component(1), 0, 0, Sound(2), Component(2), 0, 0, Sound(3), Component(3), 0, 0, Sound(4)});
  Event up = Key('A');
  up.Kind = EventKind::KeyUp;
  // Each of the three key-downs takes four draws, 12 in all, and the last leaves low 3, so
  // BackColor is 3. The key-up and the 'a' character neither draw nor end the program.
  Feed({Key('A'), Key('A'), Key('A'), up, Char('a')});
  EXPECT_EQ(sounds.Played(), (std::vector<std::string>{"IDR_WAVE2", "IDR_WAVE3", "IDR_WAVE4"}));
  EXPECT_EQ(draws, 12);
  EXPECT_EQ(BackColor, 3);
  EXPECT_FALSE(Application->Terminated());
}

TEST_F(KeyReactionsTest, ModifierAndSystemKeysReactLikeAnyOther) {
  Feed({Key(VK_SHIFT, ssShift), Key(VK_CONTROL, ssCtrl), Key(VK_MENU, ssAlt), Key(VK_F1 + 9),
        Key(VK_RETURN), Char('\r'), Key(VK_BACK), Char('\b'), Key(VK_LEFT)});
  // Seven key-downs each play a numbered sound; the '\r' and '\b' characters add none and do not
  // end the program.
  EXPECT_EQ(sounds.Played().size(), 7u);
  for (const auto& name : sounds.Played()) EXPECT_EQ(name.rfind("IDR_WAVE", 0), 0u) << name;
  EXPECT_FALSE(Application->Terminated());
}

}  // namespace
