// Painting solid areas of SDL's window on the X server itself, over SDL's own X connection.
//
// A fill costs the program one small request however large the area; the X server paints it
// straight into the screen. Requests go out in order on the connection they share with SDL, so
// fills queued here reach the server ahead of the image puts of the next
// SDL_UpdateWindowSurfaceRects, and both go out with its flush: one batch.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "vcl/Platform.h"

struct _XDisplay;
struct _XGC;
struct SDL_Window;

namespace sdlbackend {

// The masks of a true- or direct-colour visual: where red, green and blue sit in a pixel value.
struct ChannelMasks {
  unsigned long Red = 0;
  unsigned long Green = 0;
  unsigned long Blue = 0;
};

// The X pixel value of a 0x00RRGGBB colour for those masks: each channel scaled to its mask's
// width (8-bit channels taken as they are, narrower ones keep their top bits).
unsigned long PixelValueFor(vcl::Pixel color, const ChannelMasks& masks);

class XServerPaint {
 public:
  // For a window on X11 with a true- or direct-colour visual; nothing otherwise (other video
  // drivers, or a colour-mapped screen, where the caller composes solid areas into the surface).
  static std::unique_ptr<XServerPaint> ForWindow(SDL_Window* window);

  XServerPaint(_XDisplay* display, unsigned long window, const ChannelMasks& masks);
  ~XServerPaint();
  XServerPaint(const XServerPaint&) = delete;
  XServerPaint& operator=(const XServerPaint&) = delete;

  // Queues the fills on the connection, clipped to `width` x `height`; nothing is sent yet.
  void Fill(std::span<const vcl::SolidArea> areas, int width, int height);
  // Sends what is queued, for a frame that has nothing for SDL to put.
  void Flush();

 private:
  _XDisplay* display_;
  unsigned long window_;
  ChannelMasks masks_;
  _XGC* gc_ = nullptr;
  unsigned long foreground_ = 0;
  bool foregroundSet_ = false;
};

}  // namespace sdlbackend
