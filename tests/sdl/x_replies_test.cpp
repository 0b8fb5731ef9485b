// What other X clients and the X server report, made into values: property items of any type,
// format and length, the monitor list, a key's text.
#include <gtest/gtest.h>

#include "platform/sdl/x11/XReplies.h"

using namespace sdlbackend;

// Items come back only when the two type arguments agree, the format is 32 and the data pointer is
// non-null; a count of zero gives an empty list. OneWindow yields the window only when the list
// holds exactly one item, and 0 for none or several.
TEST(XReplies, PropertyItemsOnlyOfTheTypeAndFormatAskedFor) {
  const unsigned long data[] = {7, 8, 9};
  EXPECT_EQ(Property32Items(4, 4, 32, 3, data), (std::vector<unsigned long>{7, 8, 9}));
  EXPECT_EQ(Property32Items(4, 4, 32, 0, data), std::vector<unsigned long>{});
  EXPECT_TRUE(Property32Items(5, 4, 32, 3, data).empty());  // another type
  EXPECT_TRUE(Property32Items(4, 4, 8, 3, data).empty());   // bytes, not items
  EXPECT_TRUE(Property32Items(4, 4, 32, 3, nullptr).empty());
  EXPECT_EQ(OneWindow({0x400001}), 0x400001u);
  EXPECT_EQ(OneWindow({}), 0u);
  EXPECT_EQ(OneWindow({1, 2}), 0u);
}

// Every copy of the atom is removed and, when asked, one is appended at the end, so {1, 5, 2, 5}
// becomes {1, 2, 5} and an empty list becomes {5}.
TEST(XReplies, TheAtomInTheListOnceOrNotAtAll) {
  EXPECT_EQ(WithAtom({1, 5, 2, 5}, 5, true), (std::vector<unsigned long>{1, 2, 5}));
  EXPECT_EQ(WithAtom({1, 5, 2, 5}, 5, false), (std::vector<unsigned long>{1, 2}));
  EXPECT_EQ(WithAtom({}, 5, true), (std::vector<unsigned long>{5}));
}

// Monitors are given as x, y, width, height and primary, and bounds as left, top, right, bottom,
// so {1920, 0, 1080, 1080} becomes {1920, 0, 3000, 1080}. The first primary wins, else the first
// monitor. A monitor with no area, a negative size, or a right edge past INT_MAX (2147483000 +
// 1000) gives the whole screen at index 0.
TEST(XReplies, ThePrimaryMonitorElseTheFirstElseTheScreen) {
  const vcl::TRect whole{0, 0, 3000, 1080};
  const struct {
    std::vector<ReportedMonitor> monitors;
    vcl::TRect bounds;
    int index;
  } cases[] = {
      {{}, whole, 0},
      {{{0, 0, 1920, 1080, false}, {1920, 0, 1080, 1080, true}}, {1920, 0, 3000, 1080}, 1},
      {{{1920, 0, 1080, 1080, false}, {0, 0, 1920, 1080, false}}, {1920, 0, 3000, 1080}, 0},
      {{{0, 0, 1920, 1080, true}, {1920, 0, 1080, 1080, true}}, {0, 0, 1920, 1080}, 0},
      {{{0, 0, 0, 1080, true}}, whole, 0},             // no area
      {{{0, 0, 800, -1, false}}, whole, 0},            // nonsense
      {{{2147483000, 0, 1000, 600, true}}, whole, 0},  // past int's range
  };
  for (const auto& c : cases) {
    const XMonitor m = ChooseMonitor(c.monitors, whole);
    EXPECT_EQ(m.Bounds, c.bounds);
    EXPECT_EQ(m.Index, c.index);
  }
}

// A monitor is found only when the window's rectangle equals its bounds exactly, and the first
// such monitor is taken even when a later one is primary.
TEST(XReplies, TheMonitorAWindowCoversExactly) {
  const std::vector<ReportedMonitor> two{{0, 0, 1280, 720, true}, {1280, 0, 1280, 720, false}};
  const struct {
    std::vector<ReportedMonitor> monitors;
    vcl::TRect window;
    int index;  // -1: none
  } cases[] = {
      {two, {1280, 0, 2560, 720}, 1},
      {two, {0, 0, 1280, 720}, 0},
      {two, {0, 0, 2560, 720}, -1},     // across both
      {two, {1280, 0, 2560, 719}, -1},  // a row short
      {two, {100, 100, 500, 400}, -1},  // an ordinary window
      {{}, {0, 0, 1280, 720}, -1},
      {{{0, 0, 1280, 720, false}, {0, 0, 1280, 720, true}}, {0, 0, 1280, 720}, 0},  // the first
      {{{0, 0, 0, 0, false}}, {0, 0, 0, 0}, -1},                                    // no area
  };
  for (const auto& c : cases) {
    const std::optional<XMonitor> m = MonitorCoveredBy(c.monitors, c.window);
    EXPECT_EQ(m ? m->Index : -1, c.index);
    if (m) {
      EXPECT_EQ(m->Bounds, c.window);
    }
  }
}

TEST(XReplies, KeyTextKeepsPrintableLatin1Alone) {
  EXPECT_EQ(PrintableLatin1("a"), "a");
  EXPECT_EQ(PrintableLatin1("\x1b\x7f\x08\r"), "");
  EXPECT_EQ(PrintableLatin1("\xe7\xa0\x9f"), "\xe7\xa0");  // ç, no-break space kept; C1 not
  // The length is given so the embedded NUL stays in the input, and the NUL is dropped like the
  // other control characters.
  EXPECT_EQ(PrintableLatin1(std::string_view("a\0b", 3)), "ab");
}
