#include "platform/sdl/x11/XServerPaint.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/sdl/SurfacePainter.h"

namespace sdlbackend {
std::unique_ptr<FramePainter> XServerPaint::ForWindow(SDL_Window* window, Display* display,
                                                      unsigned long xwindow) {
  XWindowAttributes attributes{};
  const bool known = XGetWindowAttributes(display, xwindow, &attributes) && attributes.visual;
  // The pixel values go by the visual's masks, whatever their widths (16-bit and 30-bit screens
  // too). SDL gives a DirectColor window a colour map of linear ramps. On an 8-bit screen SDL
  // takes a DirectColor visual of 3, 3 and 2 bits where the server has one (Xvfb does): too
  // coarse to show the toy's colours, so such a screen is left to SDL's surface, as colour-mapped
  // ones are, which refuses it.
  const int visualClass = known ? attributes.visual->c_class : -1;
  const ChannelMasks masks{known ? attributes.visual->red_mask : 0,
                           known ? attributes.visual->green_mask : 0,
                           known ? attributes.visual->blue_mask : 0};
  const bool fine = std::popcount(masks.Red) >= 5 && std::popcount(masks.Green) >= 5 &&
                    std::popcount(masks.Blue) >= 5;
  if ((visualClass != TrueColor && visualClass != DirectColor) || !fine)
    return std::make_unique<SurfacePainter>(window);
  return std::make_unique<XServerPaint>(window, display, xwindow, masks, attributes.depth);
}

XServerPaint::XServerPaint(SDL_Window* sdlWindow, _XDisplay* display, unsigned long window,
                           const ChannelMasks& masks, int depth)
    : sdlWindow_(sdlWindow),
      frame_(display, window),
      display_(display),
      window_(window),
      masks_(masks),
      depth_(depth) {
  XGCValues values{};
  // A fill that lands on a hidden part of the window needs no exposure event back.
  values.graphics_exposures = False;
  gc_ = XCreateGC(display_, window_, GCGraphicsExposures, &values);
  maskGc_ = XCreateGC(display_, window_, GCGraphicsExposures, &values);
}

XServerPaint::~XServerPaint() {
  for (const Picture& p : pictures_) {
    XFreePixmap(display_, p.Pixmap);
    XFreePixmap(display_, p.Mask);
  }
  if (scratch_) XFreePixmap(display_, scratch_);
  if (maskGc_) XFreeGC(display_, maskGc_);
  if (gc_) XFreeGC(display_, gc_);
}

void XServerPaint::SetForeground(vcl::Pixel color) {
  const unsigned long pixel = PixelValueFor(color, masks_);
  if (foregroundSet_ && pixel == foreground_) return;
  XSetForeground(display_, gc_, pixel);
  foreground_ = pixel;
  foregroundSet_ = true;
}

void XServerPaint::Fill(std::span<const vcl::SolidArea> areas, int width, int height) {
  if (!gc_) return;
  const vcl::TRect whole{0, 0, std::min(width, 32767), std::min(height, 32767)};
  std::size_t i = 0;
  while (i < areas.size()) {
    // Runs of one colour go out as one request.
    const vcl::Pixel color = areas[i].Color;
    std::vector<XRectangle> run;
    for (; i < areas.size() && areas[i].Color == color; ++i) {
      const vcl::TRect r = vcl::Intersect(areas[i].Area, whole);
      if (r.IsEmpty()) continue;
      run.push_back({static_cast<short>(r.Left), static_cast<short>(r.Top),
                     static_cast<unsigned short>(r.Width()),
                     static_cast<unsigned short>(r.Height())});
    }
    if (run.empty()) continue;
    SetForeground(color);
    XFillRectangles(display_, window_, gc_, run.data(), static_cast<int>(run.size()));
  }
}

int XServerPaint::KeepPicture(int width, int height, std::span<const vcl::Pixel> pixels,
                              std::span<const std::uint8_t> opaque) {
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (!gc_ || width <= 0 || height <= 0 || width > 32767 || height > 32767 ||
      pixels.size() != count || opaque.size() != count)
    return -1;
  // The pixels go in as the server stores them at the window's depth; XPutPixel lays each value
  // out for the image's format, and the values follow the visual's masks, as the fills do.
  XImage* image =
      XCreateImage(display_, nullptr, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr,
                   static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
  if (!image) return -1;
  image->data = static_cast<char*>(std::malloc(static_cast<std::size_t>(image->bytes_per_line) *
                                               static_cast<std::size_t>(height)));
  if (!image->data) {
    XDestroyImage(image);
    return -1;
  }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      XPutPixel(image, x, y,
                PixelValueFor(pixels[static_cast<std::size_t>(y) * width + x], masks_));
  const Pixmap pixmap = XCreatePixmap(display_, window_, static_cast<unsigned>(width),
                                      static_cast<unsigned>(height), static_cast<unsigned>(depth_));
  XPutImage(display_, pixmap, gc_, image, 0, 0, 0, 0, static_cast<unsigned>(width),
            static_cast<unsigned>(height));
  XDestroyImage(image);  // frees the pixels too

  // The mask as a bitmap: rows padded to whole bytes, the leftmost pixel in the lowest bit.
  const int rowBytes = (width + 7) / 8;
  std::vector<char> bits(static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (opaque[static_cast<std::size_t>(y) * width + x])
        bits[static_cast<std::size_t>(y) * rowBytes + x / 8] |= static_cast<char>(1 << (x % 8));
  const Pixmap mask = XCreateBitmapFromData(
      display_, window_, bits.data(), static_cast<unsigned>(width), static_cast<unsigned>(height));
  pictures_.push_back({pixmap, mask, width, height});
  return static_cast<int>(pictures_.size()) - 1;
}

void XServerPaint::Draw(std::span<const vcl::PictureArea> areas, int width, int height) {
  if (!gc_) return;
  const vcl::TRect whole{0, 0, std::min(width, 32767), std::min(height, 32767)};
  for (const vcl::PictureArea& area : areas) {
    const vcl::TRect r = vcl::Intersect(area.Area, whole);
    const auto index = static_cast<std::size_t>(area.Layer.Picture);
    if (r.IsEmpty() || area.Layer.Picture < 0 || index >= pictures_.size()) continue;
    const Picture& picture = pictures_[index];
    if (r.Width() > scratchWidth_ || r.Height() > scratchHeight_) {
      if (scratch_) XFreePixmap(display_, scratch_);
      scratchWidth_ = std::max(scratchWidth_, r.Width());
      scratchHeight_ = std::max(scratchHeight_, r.Height());
      scratch_ =
          XCreatePixmap(display_, window_, static_cast<unsigned>(scratchWidth_),
                        static_cast<unsigned>(scratchHeight_), static_cast<unsigned>(depth_));
    }
    SetForeground(area.Ground);
    XFillRectangle(display_, scratch_, gc_, 0, 0, static_cast<unsigned>(r.Width()),
                   static_cast<unsigned>(r.Height()));
    // The picture's corner in the scratch pixmap, and the part of it inside the area.
    const int x = area.Layer.Origin.X - r.Left;
    const int y = area.Layer.Origin.Y - r.Top;
    const vcl::TRect part = vcl::Intersect({x, y, x + picture.Width, y + picture.Height},
                                           {0, 0, r.Width(), r.Height()});
    if (!part.IsEmpty()) {
      _XGC* copyGc = gc_;
      if (area.Layer.Transparent && maskGc_) {
        if (maskGcPicture_ != area.Layer.Picture) {
          XSetClipMask(display_, maskGc_, picture.Mask);
          maskGcPicture_ = area.Layer.Picture;
        }
        XSetClipOrigin(display_, maskGc_, x, y);
        copyGc = maskGc_;
      }
      XCopyArea(display_, picture.Pixmap, scratch_, copyGc, part.Left - x, part.Top - y,
                static_cast<unsigned>(part.Width()), static_cast<unsigned>(part.Height()),
                part.Left, part.Top);
    }
    XCopyArea(display_, scratch_, window_, gc_, 0, 0, static_cast<unsigned>(r.Width()),
              static_cast<unsigned>(r.Height()), r.Left, r.Top);
  }
}

vcl::TPoint XServerPaint::Size() const {
  int width = 0, height = 0;
  SDL_GetWindowSize(sdlWindow_, &width, &height);
  return {std::max(width, 1), std::max(height, 1)};
}

vcl::FrameBuffer XServerPaint::BeginFrame() {
  const vcl::TPoint size = Size();
  return frame_.Begin(size.X, size.Y);
}

void XServerPaint::PaintFrame(std::span<const vcl::SolidArea> solid,
                              std::span<const vcl::TRect> composed,
                              std::span<const vcl::PictureArea> pictures) {
  const vcl::TPoint size = Size();
  Fill(solid, size.X, size.Y);
  Draw(pictures, size.X, size.Y);
  // The image put flushes the connection; a frame with nothing composed is sent here.
  if (!frame_.Put(composed)) XFlush(display_);
}

}  // namespace sdlbackend
