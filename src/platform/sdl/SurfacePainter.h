// Frames through SDL's window surface, the painting every video driver with a software frame
// buffer shares: composed in place when the surface is 0x00RRGGBB, through a buffer of our own
// and SDL's pixel conversion otherwise.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/sdl/DisplaySession.h"

struct SDL_Rect;
struct SDL_Surface;

namespace sdlbackend {

// Whether frames go straight into a surface of this SDL pixel format: red in bits 16-23, the top
// byte unused by the display server.
bool IsZeroRgbFormat(std::uint32_t format);

// What SDL could not do for the screen: the program ends with this rather than show a wrong one.
[[noreturn]] void CannotDraw();

// The buffer and the hand-over to one surface, apart from any window.
class SurfaceFrame {
 public:
  // Throws (CannotDraw) when frames cannot be converted to the surface's format: tried once, so
  // that a format SDL cannot convert to shows at the start.
  static void RequireConversionTo(const SDL_Surface& surface);

  // The buffer to compose into for `surface`: its own pixels when they are 0x00RRGGBB, else a
  // buffer of ours of its size (whose contents survive while the size stays).
  vcl::FrameBuffer Begin(SDL_Surface& surface);
  // Fills the solid areas into the buffer, and brings the solid and composed areas from the buffer
  // into the surface where the buffer is ours. Returns the rectangles of the surface to show,
  // clipped to it, empties left out.
  std::span<const SDL_Rect> Put(SDL_Surface& surface, std::span<const vcl::SolidArea> solid,
                                std::span<const vcl::TRect> composed);

 private:
  std::vector<vcl::Pixel> shadow_;
  std::vector<SDL_Rect> rects_;
};

class SurfacePainter final : public FramePainter {
 public:
  // Throws (CannotDraw) when SDL gives the window no surface or none frames convert to: some
  // screens (8-bit pseudo-colour among them), or a driver without a software frame buffer.
  explicit SurfacePainter(SDL_Window* window);

  vcl::FrameBuffer BeginFrame() override;
  void PaintFrame(std::span<const vcl::SolidArea> solid, std::span<const vcl::TRect> composed,
                  std::span<const vcl::PictureArea> pictures) override;
  int KeepPicture(std::int32_t, std::int32_t, std::span<const vcl::Pixel>,
                  std::span<const std::uint8_t>) override {
    return -1;
  }

  // The surface's size: the window's client area.
  vcl::TPoint Size() const;
  // PaintFrame's work; false when it had nothing to show (every area outside the window).
  bool Show(std::span<const vcl::SolidArea> solid, std::span<const vcl::TRect> composed);

 private:
  SDL_Window* window_;
  SurfaceFrame frame_;
};

}  // namespace sdlbackend
