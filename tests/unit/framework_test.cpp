// The framework's ordering rules: form creation, activation, the end of the event loop, closing,
// and the delivery of keys and mouse events to handlers.
#include <cstring>
#include <string>
#include <vector>

#include "NullFixture.h"
#include "media/FormDescription.h"
#include "media/MediaError.h"
#include "vcl/FormLoader.h"
#include "vcl/Keys.h"

using namespace vcl;

namespace {

// The form description every framework test loads: a borderless 300 x 200 client area at 5,7, and
// two 50 x 40 pictures where Lid, listed second, overlaps Box over the square from 30,30 to 60,60.
constexpr char kDescription[] = R"(object Probe: TProbeForm
  Left = 5
  Top = 7
  ClientWidth = 300
  ClientHeight = 200
  BorderStyle = bsNone
  Color = clMaroon
  WindowState = wsNormal
  OnCreate = ProbeCreate
  OnActivate = ProbeActivate
  OnClose = ProbeClose
  OnKeyDown = ProbeKeyDown
  OnKeyPress = ProbeKeyPress
  object Box: TImage
    Left = 10
    Top = 20
    Width = 50
    Height = 40
    OnMouseDown = BoxMouseDown
    OnMouseMove = BoxMouseMove
  end
  object Lid: TImage
    Left = 30
    Top = 30
    Width = 50
    Height = 40
    OnMouseDown = LidMouseDown
    OnMouseMove = LidMouseMove
  end
end
)";

// Declared ahead so that Probe can be declared before the class is complete.
class TProbeForm;
// The reference CreateForm fills in; each test's SetUp and TearDown put it back to null so a
// leftover form is never seen as set.
TProbeForm* Probe = nullptr;
// Points at the running fixture's log while a test runs, so the form's handlers, which have no
// fixture pointer, can record what happened.
std::vector<std::string>* g_log = nullptr;

// A form whose handlers only write to the log, so each test can compare the order of framework
// calls against an exact list.
class TProbeForm : public TForm {
 public:
  explicit TProbeForm(TComponent* owner) : TForm(owner) {
    // Logging the reference state here shows whether CreateForm assigns Probe before the
    // constructor body runs.
    g_log->push_back(Probe == this ? "constructing, reference set" : "constructing, no reference");
    // The raw string's bytes, read as unsigned bytes for the parser; the length below drops the
    // string's closing NUL.
    const auto* text = reinterpret_cast<const std::uint8_t*>(kDescription);
    auto log = [](std::string s) { g_log->push_back(std::move(s)); };
    // Builds a mouse-down handler for the named picture; the log shows the button as its enum
    // value, the point in the picture's own coordinates, and whether ssDouble was set.
    auto mouse = [log](std::string who) {
      return TMouseEvent([log, who](TObject*, TMouseButton b, TShiftState s, int x, int y) {
        log(who + " down " + std::to_string(static_cast<int>(b)) + " " + std::to_string(x) + "," +
            std::to_string(y) + ((s & ssDouble) ? " double" : ""));
      });
    };
    auto move = [log](std::string who) {
      return TMouseMoveEvent([log, who](TObject*, TShiftState, int x, int y) {
        log(who + " move " + std::to_string(x) + "," + std::to_string(y));
      });
    };
    // Parses the description and applies it, binding each On... name to the handler of the same
    // name in the table and each child object to the member field given with Field.
    InitInheritedComponent(
        media::ParseFormDescription({text, sizeof kDescription - 1}),
        {{
             {"ProbeCreate", TNotifyEvent([this, log](TObject*) {
                log(Probe == this ? "OnCreate, reference set" : "OnCreate, no reference");
                // OnCreate checks whether the window already exists; the first test expects that
                // it does.
                log(HandleAllocated() ? "window exists" : "no window yet");
              })},
             {"ProbeActivate", TNotifyEvent([log](TObject*) { log("OnActivate"); })},
             {"ProbeClose", TCloseEvent([this, log](TObject*, TCloseAction& a) {
                log("OnClose");
                // The test picks the close action through closeAction; caNone refuses the close.
                a = closeAction;
              })},
             {"ProbeKeyDown", TKeyEvent([this, log](TObject*, Word& k, TShiftState s) {
                log("down " + std::to_string(k) + ((s & ssCtrl) ? " ctrl" : ""));
                // 'Q' is key code 81; the log line after Terminate shows that the handler runs to
                // its end and the loop stops only once it returns.
                if (k == 'Q') {
                  Application->Terminate();
                  log("handler goes on after Terminate");
                }
              })},
             {"ProbeKeyPress",
              TKeyPressEvent([log](TObject*, char& c) { log("press " + std::to_string(c)); })},
             {"BoxMouseDown", mouse("Box")},
             {"BoxMouseMove", move("Box")},
             {"LidMouseDown", mouse("Lid")},
             {"LidMouseMove", move("Lid")},
         },
         {Field("Box", Box), Field("Lid", Lid)}});
  }
  TImage* Box = nullptr;
  TImage* Lid = nullptr;
  // caHide is the default, so a close request is accepted unless a test changes it.
  TCloseAction closeAction = caHide;
};

class FrameworkTest : public NullFixture {
 protected:
  void SetUp() override {
    NullFixture::SetUp();
    // The log entries of one test never reach another, because the global is bound in SetUp and
    // unbound in TearDown.
    g_log = &log;
    Probe = nullptr;
  }
  void TearDown() override {
    NullFixture::TearDown();
    Probe = nullptr;
    g_log = nullptr;
  }
  // Creates the form and then clears the log, so each test sees only what Run produces, starting
  // with OnActivate.
  void Create() {
    Application->Initialize();
    Application->CreateForm(Probe);
    log.clear();
  }
  void RunWith(std::initializer_list<Event> events) {
    // Every event is queued before Run, so all of them are already waiting when the window first
    // shows.
    for (const auto& e : events) platform.Push(e);
    Application->Run();
  }
  std::vector<std::string> log;
};

TEST_F(FrameworkTest, CreateFormSetsTheReferenceFirstAndRunsOnCreateLastInside) {
  Application->Initialize();
  Application->CreateForm(Probe);
  // The order proves three things: the reference is set before construction, OnCreate runs inside
  // CreateForm, and the window exists by then.
  EXPECT_EQ(log, (std::vector<std::string>{"constructing, reference set", "OnCreate, reference set",
                                           "window exists"}));
  EXPECT_EQ(Application->MainForm(), Probe);
  // The window is built from the description before OnCreate, hidden until Run shows it.
  EXPECT_EQ(platform.Window().Bounds, (TRect{5, 7, 305, 207}));
  EXPECT_FALSE(platform.WindowVisible());
  // Box's rectangle is Left 10, Top 20, then 10 + 50 = 60 and 20 + 40 = 60.
  EXPECT_EQ(Probe->Box->BoundsRect(), (TRect{10, 20, 60, 60}));
}

TEST_F(FrameworkTest, OnActivateFiresOnceAtTheFirstShowingOnly) {
  Create();
  RunWith({Simple(EventKind::FocusLost), Simple(EventKind::FocusGained),
           Simple(EventKind::FocusLost), Simple(EventKind::FocusGained)});
  EXPECT_TRUE(platform.WindowVisible());
  // Focus lost and gained twice, yet OnActivate is logged once and comes before anything else.
  EXPECT_EQ(std::count(log.begin(), log.end(), "OnActivate"), 1);
  EXPECT_EQ(log.front(), "OnActivate");
}

TEST_F(FrameworkTest, TerminateEndsTheLoopOnceTheRunningHandlerReturns) {
  Create();
  RunWith({Key('Q'), Key('A')});
  EXPECT_EQ(log,
            (std::vector<std::string>{"OnActivate", "down 81", "handler goes on after Terminate"}));
  EXPECT_TRUE(Application->Terminated());
}

TEST_F(FrameworkTest, CloseRequestTerminatesUnlessTheHandlerRefuses) {
  Create();
  Probe->closeAction = caNone;
  RunWith({Simple(EventKind::CloseRequest)});
  // With caNone the close is refused, so Run must have returned for another reason, and the
  // program is not terminated.
  EXPECT_FALSE(Application->Terminated());
  Probe->closeAction = caHide;
  RunWith({Simple(EventKind::CloseRequest), Key('A')});
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(std::count(log.begin(), log.end(), "OnClose"), 2);
  // The 'A' queued after the accepted close is never logged, so OnClose is the last entry.
  EXPECT_EQ(log.back(), "OnClose");
}

TEST_F(FrameworkTest, TheFirstFrameGoesOutBeforeTheQueuedEventsAndABurstCostsOneFrame) {
  Create();
  // Each key paints the window a new colour, and notes what the screen showed when it came.
  TColor next = 0x000010;
  Probe->OnKeyDown = [this, &next](TObject*, Word&, TShiftState) {
    // The count of presents is read inside the handler, before this key's colour change shows.
    const int frames = platform.Presents();
    log.push_back(std::to_string(frames) + " frame(s), screen " +
                  (frames ? std::to_string(platform.ScreenPixel(150, 100)) : "blank"));
    Probe->SetColor(next++);
  };
  // Queued before the window shows, as a window system queues its own events at the showing.
  RunWith({Key('A'), Key('B'), Key('C')});
  const std::string maroon = std::to_string(ColorToPixel(clMaroon));
  // All three keys see one frame already presented and showing maroon, so the first frame goes out
  // before the queued events are handled.
  EXPECT_EQ(log, (std::vector<std::string>{"OnActivate", "1 frame(s), screen " + maroon,
                                           "1 frame(s), screen " + maroon,
                                           "1 frame(s), screen " + maroon}));
  // The three keys, handled in one go, come out in one frame, with the last key's colour.
  EXPECT_EQ(platform.Presents(), 2);
  // The colour starts at 0x10 and rises by one per key, so the third key leaves 0x12 on screen.
  EXPECT_EQ(platform.ScreenPixel(150, 100), ColorToPixel(0x000012));
}

TEST_F(FrameworkTest, TabAndShiftTabReachNoHandlerButCtrlTabDoes) {
  Create();
  RunWith({Key(VK_TAB), Char('\t'), Key(VK_TAB, ssShift), Char('\t'), Key(VK_TAB, ssCtrl),
           Char('\t'), Key(VK_TAB, ssAlt), Key(VK_ESCAPE), Char('\x1b'), Key('A'), Char('a')});
  // Tab and Shift+Tab reach neither handler, down or press. Ctrl+Tab gives both, and Alt+Tab gives
  // only a key-down, since nothing queued a character for it. Escape and 'A' pass as codes 27 and
  // 65, and the character 'a' as 97.
  EXPECT_EQ(log, (std::vector<std::string>{"OnActivate", "down 9 ctrl", "press 9", "down 9",
                                           "down 27", "press 27", "down 65", "press 97"}));
}

TEST_F(FrameworkTest, MouseGoesToTheTopmostVisibleControlInItsOwnCoordinates) {
  Create();
  RunWith({Mouse(EventKind::MouseMove, 15, 25),               // Box only
           Mouse(EventKind::MouseMove, 35, 35),               // both: Lid lies on top
           Mouse(EventKind::MouseDown, 200, 150, mbRight)});  // neither
  // The move at 35,35 reaches only Lid, at Lid's 35-30, 35-30. The right press at 200,150 misses
  // both pictures and is not logged.
  EXPECT_EQ(log, (std::vector<std::string>{"OnActivate", "Box move 5,5", "Lid move 5,5"}));
  log.clear();
  Probe->Lid->SetVisible(false);
  RunWith({Mouse(EventKind::MouseMove, 35, 35)});
  // Once Lid is hidden, the same point goes to Box, at 35-10, 35-20.
  EXPECT_EQ(log, (std::vector<std::string>{"Box move 25,15"}));
}

TEST_F(FrameworkTest, LeftPressCapturesTheMouseUntilReleaseEvenOnceHidden) {
  Create();
  Probe->Lid->SetVisible(false);
  RunWith({Mouse(EventKind::MouseDown, 15, 25, mbLeft)});
  Probe->Box->SetVisible(false);
  // Releasing another button keeps the capture; releasing the left one ends it.
  RunWith({Mouse(EventKind::MouseMove, 250, 190), Mouse(EventKind::MouseDown, 250, 190, mbRight),
           Mouse(EventKind::MouseUp, 250, 190, mbRight), Mouse(EventKind::MouseMove, 251, 191),
           Mouse(EventKind::MouseUp, 250, 190, mbLeft), Mouse(EventKind::MouseMove, 15, 25)});
  // Box was pressed at 15,25, its 5,5, so it keeps every event until the left button is released,
  // hidden or not: 250,190 is logged as 240,170. Button values in the log are 0 for left and 1 for
  // right. The final move hits no visible picture.
  EXPECT_EQ(log, (std::vector<std::string>{"OnActivate", "Box down 0 5,5", "Box move 240,170",
                                           "Box down 1 240,170", "Box move 241,171"}));
}

TEST_F(FrameworkTest, ALeftPressOnTheBareFormHoldsTheMouseForTheFormUntilRelease) {
  Create();
  // The form gets its own move handler, so moves it receives while holding the capture show up in
  // the log.
  Probe->OnMouseMove = [this](TObject* sender, TShiftState, int x, int y) {
    log.push_back(std::string(sender == Probe ? "Form" : "?") + " move " + std::to_string(x) + "," +
                  std::to_string(y));
  };
  // Pressed where no picture lies: moves and presses over Box go to the form meanwhile, in client
  // coordinates, and Box gets none until the left button is up.
  RunWith({Mouse(EventKind::MouseDown, 200, 150, mbLeft), Mouse(EventKind::MouseMove, 15, 25),
           Mouse(EventKind::MouseDown, 15, 25, mbRight), Mouse(EventKind::MouseUp, 15, 25, mbRight),
           Mouse(EventKind::MouseMove, 16, 26), Mouse(EventKind::MouseUp, 16, 26, mbLeft),
           Mouse(EventKind::MouseMove, 15, 25)});
  // The form gets the moves in client coordinates. The right press over Box is delivered to no
  // handler, and Box gets the move only after the left release.
  EXPECT_EQ(log, (std::vector<std::string>{"OnActivate", "Form move 15,25", "Form move 16,26",
                                           "Box move 5,5"}));
  EXPECT_EQ(Probe->MouseCapture(), nullptr);
}

TEST_F(FrameworkTest, RightAndMiddlePressesDoNotCaptureAndDoubleClicksAreTwoPresses) {
  Create();
  Probe->Lid->SetVisible(false);
  RunWith({Mouse(EventKind::MouseDown, 15, 25, mbMiddle),
           Mouse(EventKind::MouseDown, 15, 25, mbMiddle, true),
           Mouse(EventKind::MouseMove, 250, 190), Mouse(EventKind::MouseDown, 15, 25, mbRight),
           Mouse(EventKind::MouseMove, 250, 190)});
  // The middle button logs as 2. The double press is a second press carrying the flag. The moves
  // to 250,190 after the middle and right presses reach no one, showing that neither press
  // captured the mouse.
  EXPECT_EQ(log, (std::vector<std::string>{"OnActivate", "Box down 2 5,5", "Box down 2 5,5 double",
                                           "Box down 1 5,5"}));
}

TEST_F(FrameworkTest, MaximizedWindowCoversTheScreenAndReturnsToItsNormalBounds) {
  Create();
  Probe->SetWindowState(wsMaximized);
  // A maximized window takes the whole 1024 x 768 screen of the null platform.
  EXPECT_EQ(platform.Window().Bounds, (TRect{0, 0, 1024, 768}));
  // A size change while maximized acts on the live window and keeps its position.
  Probe->SetHeight(700);
  EXPECT_EQ(platform.Window().Bounds, (TRect{0, 0, 1024, 700}));
  // While maximized, the client origin is the screen origin.
  EXPECT_EQ(Probe->ClientToScreen({3, 4}), (TPoint{3, 4}));
  Probe->SetWindowState(wsNormal);
  EXPECT_EQ(platform.Window().Bounds, (TRect{5, 7, 305, 207}));
  // Back in wsNormal, the bounds from the description return, so 3,4 maps to 5+3, 7+4.
  EXPECT_EQ(Probe->ClientToScreen({3, 4}), (TPoint{8, 11}));
}

// Each malformed description must make LoadForm throw MediaError with the listed text in its
// message. The check is a substring match, so a case may name only part of the message.
TEST(FormLoaderTest, RejectsDescriptionsThatDoNotFitTheForm) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"object F: TF\n  Wobble = 3\nend\n", "F.Wobble: unknown property"},
      {"object F: TF\n  OnCreate = Nowhere\nend\n", "no handler named Nowhere"},
      {"object F: TF\n  OnCreate = KeyThing\nend\n", "does not fit"},
      {"object F: TF\n  Left = True\nend\n", "expected an integer"},
      {"object F: TF\n  object B: TButton\n  end\nend\n", "unknown class TButton"},
      {"object F: TF\n  object B: TImage\n    Picture.Data = {0102}\n  end\nend\n",
       "B.Picture.Data"},
      // Numbers outside the range of the property they set, each named with its line.
      {"object F: TF\n  Left = 2147483647\nend\n", "line 2: F.Left: 2147483647 is out of range"},
      {"object F: TF\n  Top = -32769\nend\n", "line 2: F.Top: -32769 is out of range"},
      {"object F: TF\n\n  ClientWidth = 4294967296\nend\n", "line 3: F.ClientWidth"},
      {"object F: TF\n  ClientHeight = -1\nend\n", "F.ClientHeight: -1 is out of range"},
      {"object F: TF\n  Color = 16777216\nend\n", "F.Color: 16777216 is out of range"},
      {"object F: TF\n  Color = -2147483633\nend\n", "F.Color"},
      {"object F: TF\n  Font.Height = 9999999999\nend\n", "F.Font.Height"},
      {"object F: TF\n  Font.Name = 12\nend\n", "F.Font.Name: expected a string"},
      {"object F: TF\n  object B: TImage\n    ShowHint = 1\n  end\nend\n",
       "B.ShowHint: expected an identifier"},
      {"object F: TF\n  object B: TImage\n    Width = 32768\n  end\nend\n",
       "line 3: B.Width: 32768 is out of range (0 to 32767)"},
      {"object F: TF\n  object B: TImage\n    Left = -9223372036854775808\n  end\nend\n", "B.Left"},
      {"object F: TF\n  Left = 1\n  object B: TButton\n  end\nend\n", "line 3: B: unknown class"},
  };
  // Forms need an active platform, so a null one is installed for the loop and removed at the end.
  nullplatform::NullPlatform platform;
  SetActivePlatform(&platform);
  for (const auto& c : cases) {
    // A fresh form for each case, so one case's partly applied properties cannot affect the next.
    TForm form(nullptr);
    // KeyThing is a key handler, so wiring it to OnCreate must fail with "does not fit", while an
    // unlisted name fails with "no handler named".
    PublishedTable table{{{"KeyThing", TKeyEvent([](TObject*, Word&, TShiftState) {})}}, {}};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.text);
    try {
      LoadForm(form, media::ParseFormDescription({bytes, std::strlen(c.text)}), table);
      // Reached only when LoadForm accepts the text.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const media::MediaError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << e.what() << " for " << c.text;
    }
  }
  SetActivePlatform(nullptr);
}

// The edges of every range are accepted, and nothing built from them overflows: a picture sized to
// itself at the far corner ends past it, a form as wide as allowed gives its full client area.
TEST(FormLoaderTest, AcceptsTheEdgesOfEveryRange) {
  // A 2 x 1 picture: a 24-bit BMP wrapped as picture data (class name, length, then the file).
  const std::string bmp =
      "3E000000"
      "424D3E0000000000000036000000280000000200000001000000010018000000000008000000000000000000"
      "000000000000000000000000FF00FF000000";
  // Every number sits at an edge of its accepted range. Only the picture's hex data is built by
  // concatenation.
  const std::string text =
      "object F: TF\n  Left = -32768\n  Top = 32767\n  ClientWidth = 32767\n"
      "  ClientHeight = 0\n  Color = 16777215\n  Font.Height = -32768\n"
      "  object B: TImage\n    Left = 32767\n    Top = 32767\n    Width = 32767\n"
      "    Height = 32767\n    AutoSize = True\n    Picture.Data = {07544269746D6170" +
      bmp + "}\n  end\nend\n";
  nullplatform::NullPlatform platform;
  SetActivePlatform(&platform);
  TForm form(nullptr);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  LoadForm(form, media::ParseFormDescription({bytes, text.size()}), {});
  // Left -32768 plus ClientWidth 32767 gives Right -1. Top 32767 with a ClientHeight of 0 gives
  // Bottom 32767.
  EXPECT_EQ(form.BoundsRect(), (TRect{-32768, 32767, -1, 32767}));
  EXPECT_EQ(form.Color(), 0xFFFFFF);
  ASSERT_EQ(form.Controls().size(), 1u);
  // AutoSize replaces the 32767 x 32767 size with the 2 x 1 picture, so the rectangle ends at
  // 32769,32768, beyond the largest position.
  EXPECT_EQ(form.Controls()[0]->BoundsRect(), (TRect{32767, 32767, 32769, 32768}));
  // Client x 32767 plus Left -32768 is -1. The arithmetic does not overflow.
  EXPECT_EQ(form.ClientToScreen({32767, 0}), (TPoint{-1, 32767}));
  SetActivePlatform(nullptr);
}

}  // namespace
