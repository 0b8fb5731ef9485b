// The seam between the window framework and a platform backend. One backend is compiled into the
// program (SDL2 on Linux, Win32 on Windows); the tests link the null backend instead.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "vcl/Events.h"
#include "vcl/Types.h"

namespace vcl {

// The backend's off-screen buffer for the window's client area, 0x00RRGGBB pixels. The framework
// composes a frame into it and presents it; its contents survive between presents.
struct FrameBuffer {
  Pixel* Pixels = nullptr;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t Stride = 0;  // in pixels

  Pixel* Row(std::int32_t y) const { return Pixels + static_cast<std::ptrdiff_t>(y) * Stride; }
};

// A part of the window shown in one colour. The backend has the window system paint it; the
// buffer's pixels there are neither read nor written.
struct SolidArea {
  TRect Area;
  Pixel Color = 0;
  friend bool operator==(const SolidArea&, const SolidArea&) = default;
};

// A picture the window system keeps (Platform::KeepPicture), drawn from its top-left corner at
// `Origin`, window coordinates; with `Transparent` its see-through pixels are left out.
struct PictureLayer {
  int Picture = -1;
  TPoint Origin;
  bool Transparent = false;
};

// A part of the window that shows one kept picture over one colour. The backend has the window
// system paint it: `Ground` over the whole area, then the picture, clipped to the area.
struct PictureArea {
  TRect Area;
  Pixel Ground = 0;
  PictureLayer Layer;
};

struct WindowDescription {
  TRect Bounds;  // screen coordinates of the client area (the window has no border)
  bool Borderless = true;
  bool Maximized = false;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Size of the primary screen in pixels.
  virtual TPoint ScreenSize() = 0;

  // The one window. OpenWindow makes it hidden; the others act on it once it exists. (Not named
  // CreateWindow, a macro of windows.h.)
  virtual void OpenWindow(const WindowDescription& description) = 0;
  virtual void SetWindowBounds(const TRect& bounds) = 0;
  virtual void ShowWindow(bool visible) = 0;

  // Next event into `event`. With `wait` false returns false at once when none is queued; with
  // `wait` true blocks until one arrives and returns false only when no event can ever come.
  virtual bool NextEvent(Event& event, bool wait) = 0;

  // The buffer to compose into, sized to the window's current client area.
  virtual FrameBuffer BeginFrame() = 0;
  // Shows one frame, all in one go: each solid area painted in its colour by the window system,
  // each picture area painted by the window system from its kept picture, and each composed area
  // copied from the buffer. Areas are in window coordinates; the framework passes areas that do
  // not overlap, so no pixel is painted twice and none shows a colour it does not end with.
  virtual void PaintFrame(std::span<const SolidArea> solid, std::span<const TRect> composed,
                          std::span<const PictureArea> pictures) = 0;
  // Copies the given parts of the buffer to the screen, all in one go.
  void Present(std::span<const TRect> areas) { PaintFrame({}, areas, {}); }

  // Hands the window system a picture to keep and draw itself in picture areas: `pixels` rows top
  // first, `opaque` one byte per pixel, nonzero where a transparent drawing shows the pixel.
  // Returns the number to draw it by, or -1 where the backend keeps no pictures (the framework
  // then composes them into the buffer). A kept picture lasts as long as the window system's
  // connection.
  virtual int KeepPicture(std::int32_t /*width*/, std::int32_t /*height*/,
                          std::span<const Pixel> /*pixels*/,
                          std::span<const std::uint8_t> /*opaque*/) {
    return -1;
  }

  // Pointer: shape over the window (false hides it), system-wide confinement, position.
  virtual void SetPointerVisible(bool visible) = 0;
  // nullptr releases; returns whether the pointer is now held as asked (false: the window system
  // refused, another program holding the pointer).
  virtual bool ConfinePointer(const TRect* area) = 0;
  virtual void WarpPointer(TPoint screenPosition) = 0;
  virtual TPoint PointerPosition() = 0;

  // The program's icon for the window, 0xAARRGGBB pixels top row first. Backends whose system
  // takes the icon from the program's resources itself leave this alone.
  virtual void SetIcon(std::int32_t /*width*/, std::int32_t /*height*/,
                       std::span<const std::uint32_t> /*pixels*/) {}

  // Makes this start the one that plays: one per display or session. Returns false when another
  // start already plays, which the backend has brought to the front; this one should then end
  // without touching the window system further.
  virtual bool ClaimSingleInstance() { return true; }

  // Blocks the calling thread; the program's Sleep on platforms that lack one.
  virtual void Pause(std::uint32_t milliseconds);
};

// The backend the program is linked with, made on first use.
Platform& DefaultPlatform();

// Tells the user why the program cannot go on: `line` on stderr, and where nobody sees a window
// program's stderr (Windows), in a message box too.
void ReportFailure(const std::string& line);

// Shows the answer to --help or --version: on stdout, and where a window program has no console
// (Windows), on the console of the prompt that started it or in a message box.
void ShowInformation(const std::string& text);

// The platform the running application uses: DefaultPlatform() unless a test installed another.
Platform& ActivePlatform();
void SetActivePlatform(Platform* platform);

}  // namespace vcl
