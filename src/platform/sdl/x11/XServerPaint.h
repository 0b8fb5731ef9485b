// Painting solid areas and kept pictures of SDL's window on the X server itself, over SDL's own X
// connection.
//
// A fill costs the program one small request however large the area; the X server paints it
// straight into the screen. A kept picture lives in the server as a pixmap with a one-bit mask
// of its opaque pixels, put there once; drawing it is a few small requests too. Requests go out
// in order on the connection they share with SDL, so what is queued here reaches the server
// ahead of the image puts of the next SDL_UpdateWindowSurfaceRects, and all go out with its
// flush: one batch. The composed areas are put from an image of our own (XFrameImage), not from
// SDL's window surface, which knows no 30-bit visual and shares its memory with every user.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/sdl/DisplaySession.h"
#include "platform/sdl/x11/XFrameImage.h"
#include "platform/sdl/x11/XPixelFormat.h"
#include "vcl/Platform.h"

struct _XDisplay;
struct _XGC;
struct SDL_Window;

namespace sdlbackend {

class XServerPaint final : public FramePainter {
 public:
  // The painter for SDL's X window `window`: this one where its visual is true- or direct-colour
  // with at least 5 bits a channel; on a colour-mapped screen, where every new colour would need a
  // colour cell, SDL's window surface alone (solid areas composed into it like the rest, no picture
  // kept), which throws when SDL cannot draw there either.
  static std::unique_ptr<FramePainter> ForWindow(SDL_Window* window, _XDisplay* display,
                                                 unsigned long xwindow);

  XServerPaint(SDL_Window* sdlWindow, _XDisplay* display, unsigned long window,
               const ChannelMasks& masks, int depth);
  ~XServerPaint() override;
  XServerPaint(const XServerPaint&) = delete;
  XServerPaint& operator=(const XServerPaint&) = delete;

  vcl::FrameBuffer BeginFrame() override;
  // Solid and picture areas are queued first: the X server paints them before it takes the
  // composed pixels, all from one flush, and the two never overlap.
  void PaintFrame(std::span<const vcl::SolidArea> solid, std::span<const vcl::TRect> composed,
                  std::span<const vcl::PictureArea> pictures) override;
  // Puts a picture into the server for good (see vcl::Platform::KeepPicture); its number.
  int KeepPicture(std::int32_t width, std::int32_t height, std::span<const vcl::Pixel> pixels,
                  std::span<const std::uint8_t> opaque) override;

 private:
  // Queues the fills on the connection, clipped to `width` x `height`; nothing is sent yet.
  void Fill(std::span<const vcl::SolidArea> areas, int width, int height);
  // Queues the drawing of picture areas, clipped to `width` x `height`. Each is composed in a
  // scratch pixmap (ground, then the picture through its mask) and copied to the window in one
  // request, so the window never shows the ground without the picture.
  void Draw(std::span<const vcl::PictureArea> areas, int width, int height);

  // The window's client area, as SDL last sized it.
  vcl::TPoint Size() const;

  SDL_Window* sdlWindow_;
  XFrameImage frame_;
  _XDisplay* display_;
  unsigned long window_;
  ChannelMasks masks_;
  int depth_;
  _XGC* gc_ = nullptr;
  unsigned long foreground_ = 0;
  bool foregroundSet_ = false;
  void SetForeground(vcl::Pixel color);

  struct Picture {
    unsigned long Pixmap;
    unsigned long Mask;  // a one-bit pixmap
    int Width;
    int Height;
  };
  std::vector<Picture> pictures_;
  // Copies through a picture's mask go through a GC of their own that keeps the mask: the server
  // turns a clip mask into a region each time one is set, so it is set again only when another
  // picture is drawn.
  _XGC* maskGc_ = nullptr;
  int maskGcPicture_ = -1;
  unsigned long scratch_ = 0;  // a pixmap of the window's depth, grown as areas need
  int scratchWidth_ = 0;
  int scratchHeight_ = 0;
};

}  // namespace sdlbackend
