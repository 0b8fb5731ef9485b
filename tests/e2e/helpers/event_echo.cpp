// Opens the SDL backend's window over the whole screen and prints every event it translates, one
// line each, so that a test can drive it with xdotool and compare what arrives:
//
//   event_echo [--confine LEFT,TOP,RIGHT,BOTTOM] [--fill RRGGBB] [--hide-pointer]
//
// Prints "ready" once the window is shown and painted. A close request releases the confinement,
// hides the window, prints "CloseRequest" and ends the program with code 0.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "vcl/Platform.h"

namespace {

// Gives the name each event kind is printed with; a value outside the enum falls through to "?".
const char* KindName(vcl::EventKind kind) {
  switch (kind) {
    case vcl::EventKind::KeyDown:
      return "KeyDown";
    case vcl::EventKind::KeyUp:
      return "KeyUp";
    case vcl::EventKind::KeyPress:
      return "KeyPress";
    case vcl::EventKind::MouseDown:
      return "MouseDown";
    case vcl::EventKind::MouseUp:
      return "MouseUp";
    case vcl::EventKind::MouseMove:
      return "MouseMove";
    case vcl::EventKind::CloseRequest:
      return "CloseRequest";
    case vcl::EventKind::FocusGained:
      return "FocusGained";
    case vcl::EventKind::FocusLost:
      return "FocusLost";
    case vcl::EventKind::Expose:
      return "Expose";
    case vcl::EventKind::ScreenChanged:
      return "ScreenChanged";
  }
  return "?";
}

// Prints one line per event, its fields in a fixed order, so that a test can compare lines as
// text. For example, Enter prints "KeyDown key=0x0D shift=0x0". Stdout is flushed after each line;
// a pipe would otherwise hold lines back.
void Print(const vcl::Event& e) {
  switch (e.Kind) {
    case vcl::EventKind::KeyDown:
    case vcl::EventKind::KeyUp:
      std::printf("%s key=0x%02X shift=0x%X\n", KindName(e.Kind), e.Key, e.Shift);
      break;
    case vcl::EventKind::KeyPress:
      std::printf("KeyPress char=0x%02X shift=0x%X\n", e.Char, e.Shift);
      break;
    case vcl::EventKind::MouseDown:
    case vcl::EventKind::MouseUp:
      std::printf("%s button=%d x=%d y=%d shift=0x%X double=%d\n", KindName(e.Kind),
                  static_cast<int>(e.Button), e.X, e.Y, e.Shift, e.DoubleClick ? 1 : 0);
      break;
    case vcl::EventKind::MouseMove:
      std::printf("MouseMove x=%d y=%d shift=0x%X\n", e.X, e.Y, e.Shift);
      break;
    case vcl::EventKind::Expose:
      std::printf("Expose %d,%d,%d,%d\n", e.Area.Left, e.Area.Top, e.Area.Right, e.Area.Bottom);
      break;
    default:
      std::printf("%s\n", KindName(e.Kind));
      break;
  }
  std::fflush(stdout);
}

// Fills the buffer row by row through Row, so pixels past Width in a wider Stride are left alone.
// Then it presents the whole client area.
void Fill(vcl::Platform& platform, vcl::Pixel colour) {
  const vcl::FrameBuffer frame = platform.BeginFrame();
  for (std::int32_t y = 0; y < frame.Height; ++y) {
    vcl::Pixel* row = frame.Row(y);
    for (std::int32_t x = 0; x < frame.Width; ++x) row[x] = colour;
  }
  const vcl::TRect all{0, 0, frame.Width, frame.Height};
  platform.Present({&all, 1});
}

}  // namespace

int main(int argc, char** argv) {
  bool confine = false;
  vcl::TRect area{};
  vcl::Pixel colour = 0x000000;
  bool hidePointer = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Without four comma-separated integers, confine stays false and no confinement is asked for.
    // The value is consumed either way.
    if (arg == "--confine" && i + 1 < argc) {
      confine = std::sscanf(argv[++i], "%d,%d,%d,%d", &area.Left, &area.Top, &area.Right,
                            &area.Bottom) == 4;
    } else if (arg == "--fill" && i + 1 < argc) {
      // Parsed as hex, so "--fill FF0000" gives 0x00FF0000, red in the buffer's 0x00RRGGBB layout.
      // Text that is not hex gives 0, black.
      colour = static_cast<vcl::Pixel>(std::strtoul(argv[++i], nullptr, 16));
    } else if (arg == "--hide-pointer") {
      hidePointer = true;
    } else {
      // Code 2 marks a bad command line, apart from code 1 for failures after start.
      std::fprintf(stderr, "event_echo: unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  try {
    vcl::Platform& platform = vcl::DefaultPlatform();
    const vcl::TPoint screen = platform.ScreenSize();
    // A borderless, maximized window at 0,0, the size of the screen.
    platform.OpenWindow({{0, 0, screen.X, screen.Y}, true, true});
    if (confine) platform.ConfinePointer(&area);
    platform.ShowWindow(true);
    if (hidePointer) platform.SetPointerVisible(false);
    Fill(platform, colour);
    // Printed only after the first full frame is presented, so a test waiting for it finds the
    // window painted.
    std::printf("ready\n");
    std::fflush(stdout);
    vcl::Event event;
    while (platform.NextEvent(event, true)) {
      // An exposed window gets a whole new frame, and the Expose line is printed after it.
      if (event.Kind == vcl::EventKind::Expose) Fill(platform, colour);
      if (event.Kind == vcl::EventKind::CloseRequest) {
        // The pointer is freed before hiding, and the line is printed last. A test that reads
        // CloseRequest thus finds the window gone and the pointer free.
        platform.ConfinePointer(nullptr);
        platform.ShowWindow(false);
        Print(event);
        return 0;
      }
      Print(event);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "event_echo: %s\n", e.what());
    return 1;
  }
  // NextEvent returned false, meaning no event can ever come, and this ends with failure.
  return 1;
}
