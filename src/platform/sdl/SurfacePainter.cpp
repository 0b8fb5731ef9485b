/*
 * Composes frames for an SDL window surface and hands the changed rectangles to SDL. Begin gives
 * the composer the surface's own pixels when its format already is 0x00RRGGBB, and otherwise a
 * shadow vector of the surface's size. Put fills the solid areas, converts each clipped area from
 * the shadow into the surface when there is a shadow, and collects the clipped rectangles; Show
 * passes them to SDL_UpdateWindowSurfaceRects. SurfacePainter looks the window surface up again on
 * each call, and every SDL failure ends in CannotDraw's exception.
 */
#include "platform/sdl/SurfacePainter.h"

#include <SDL.h>

#include <stdexcept>
#include <string>

#include "platform/sdl/SdlReason.h"
#include "vcl/Painter.h"

namespace sdlbackend {

bool IsZeroRgbFormat(std::uint32_t format) {
  // Both are 32-bit formats with red, green and blue in bits 16-23, 8-15 and 0-7, so a frame's
  // pixels can be stored in them unchanged.
  return format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
}

void CannotDraw() {
  throw std::runtime_error("cannot draw on this screen: " +
                           SdlReason("SDL gives the window no surface to draw on"));
}

void SurfaceFrame::RequireConversionTo(const SDL_Surface& surface) {
  if (IsZeroRgbFormat(surface.format->format)) return;
  const std::uint32_t source = 0;
  std::uint32_t target = 0;  // room for one pixel of any format
  // A trial conversion of a single pixel makes SDL fail at once for a format it cannot convert to;
  // pitches of 4 bytes fit a one-pixel row of a 32-bit format.
  if (SDL_ConvertPixels(1, 1, SDL_PIXELFORMAT_RGB888, &source, 4, surface.format->format, &target,
                        4) != 0) {
    CannotDraw();
  }
}

vcl::FrameBuffer SurfaceFrame::Begin(SDL_Surface& s) {
  // The surface's pages are left alone: only those under composed areas are ever touched, so
  // the rest of a screen-sized surface never becomes resident, here or in the X server.
  if (IsZeroRgbFormat(s.format->format)) {
    // The stride is in pixels: a 2560-byte pitch gives 640, which can exceed w when rows are
    // padded.
    return {static_cast<vcl::Pixel*>(s.pixels), s.w, s.h, s.pitch / 4};
  }
  // The contents survive while w*h stays the same, and Put checks this same product; a 640x480
  // surface gives 307200 pixels with stride 640.
  shadow_.resize(static_cast<std::size_t>(s.w) * static_cast<std::size_t>(s.h));
  return {shadow_.data(), s.w, s.h, s.w};
}

std::span<const SDL_Rect> SurfaceFrame::Put(SDL_Surface& s, std::span<const vcl::SolidArea> solid,
                                            std::span<const vcl::TRect> composed) {
  const vcl::TRect whole{0, 0, s.w, s.h};
  const bool shadowed = !IsZeroRgbFormat(s.format->format);
  // This is false when Begin has not sized the shadow for this surface. In that case nothing is
  // filled or converted, but the rectangles are still reported.
  const bool shadowReady =
      shadow_.size() == static_cast<std::size_t>(s.w) * static_cast<std::size_t>(s.h);
  rects_.clear();
  const auto send = [&](const vcl::TRect& a) {
    const vcl::TRect r = vcl::Intersect(a, whole);
    if (r.IsEmpty()) return;
    if (shadowed && shadowReady) {
      // Worked example: for r.Left 3 and r.Top 5, the destination is 5 pitches plus 3 pixels'
      // bytes into the surface. The source is shadow index 5*w+3, with a row pitch of w*4 bytes.
      auto* dst =
          static_cast<std::uint8_t*>(s.pixels) + r.Top * s.pitch + r.Left * s.format->BytesPerPixel;
      if (SDL_ConvertPixels(r.Width(), r.Height(), SDL_PIXELFORMAT_RGB888,
                            shadow_.data() + static_cast<std::size_t>(r.Top) * s.w + r.Left,
                            s.w * 4, s.format->format, dst, s.pitch) != 0) {
        CannotDraw();
      }
    }
    rects_.push_back({r.Left, r.Top, r.Width(), r.Height()});
  };
  const vcl::FrameBuffer frame =
      shadowed && shadowReady
          ? vcl::FrameBuffer{shadow_.data(), s.w, s.h, s.w}
          : vcl::FrameBuffer{static_cast<vcl::Pixel*>(s.pixels), s.w, s.h, s.pitch / 4};
  for (const vcl::SolidArea& area : solid) {
    // The fill comes before send converts the area, so the conversion carries the new colour.
    if (!shadowed || shadowReady) vcl::FillRect(frame, area.Area, area.Color);
    send(area.Area);
  }
  for (const vcl::TRect& a : composed) send(a);
  // The span views rects_ and stays valid only until the next Put on this SurfaceFrame.
  return rects_;
}

SurfacePainter::SurfacePainter(SDL_Window* window) : window_(window) {
  const SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) CannotDraw();
  SurfaceFrame::RequireConversionTo(*surface);
}

vcl::TPoint SurfacePainter::Size() const {
  const SDL_Surface* s = SDL_GetWindowSurface(window_);
  if (!s) CannotDraw();
  return {s->w, s->h};
}

vcl::FrameBuffer SurfacePainter::BeginFrame() {
  // SDL makes a new surface after a resize; asking each time returns the current one.
  SDL_Surface* s = SDL_GetWindowSurface(window_);
  if (!s) CannotDraw();
  return frame_.Begin(*s);
}

void SurfacePainter::PaintFrame(std::span<const vcl::SolidArea> solid,
                                std::span<const vcl::TRect> composed,
                                std::span<const vcl::PictureArea> /*pictures: none kept*/) {
  Show(solid, composed);
}

bool SurfacePainter::Show(std::span<const vcl::SolidArea> solid,
                          std::span<const vcl::TRect> composed) {
  SDL_Surface* s = SDL_GetWindowSurface(window_);
  if (!s) CannotDraw();
  const std::span<const SDL_Rect> rects = frame_.Put(*s, solid, composed);
  // No rectangle survived clipping, so SDL is not called at all.
  if (rects.empty()) return false;
  // With X shared memory this returns once the X server has taken the whole batch.
  if (SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size())) != 0)
    CannotDraw();
  return true;
}

}  // namespace sdlbackend
