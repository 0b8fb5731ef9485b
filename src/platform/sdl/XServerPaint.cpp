#include "platform/sdl/XServerPaint.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <bit>
#include <vector>

namespace sdlbackend {
namespace {

unsigned long Scaled(std::uint32_t channel8, unsigned long mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  const unsigned long value =
      bits >= 8 ? static_cast<unsigned long>(channel8) << (bits - 8) : channel8 >> (8 - bits);
  return (value << shift) & mask;
}

}  // namespace

unsigned long PixelValueFor(vcl::Pixel color, const ChannelMasks& masks) {
  return Scaled((color >> 16) & 0xFF, masks.Red) | Scaled((color >> 8) & 0xFF, masks.Green) |
         Scaled(color & 0xFF, masks.Blue);
}

std::unique_ptr<XServerPaint> XServerPaint::ForWindow(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  Display* display = info.info.x11.display;
  const Window xwindow = info.info.x11.window;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, xwindow, &attributes) || !attributes.visual) return nullptr;
  // The pixel values go by the visual's masks, as the values SDL puts do. Xvfb's default 24-bit
  // visual is DirectColor with an identity colour map; a colour-mapped visual (PseudoColor and
  // the like) would need a colour allocated for every new colour: left to the surface.
  const int visualClass = attributes.visual->c_class;
  if (visualClass != TrueColor && visualClass != DirectColor) return nullptr;
  const ChannelMasks masks{attributes.visual->red_mask, attributes.visual->green_mask,
                           attributes.visual->blue_mask};
  return std::make_unique<XServerPaint>(display, xwindow, masks);
}

XServerPaint::XServerPaint(_XDisplay* display, unsigned long window, const ChannelMasks& masks)
    : display_(display), window_(window), masks_(masks) {
  XGCValues values{};
  // A fill that lands on a hidden part of the window needs no exposure event back.
  values.graphics_exposures = False;
  gc_ = XCreateGC(display_, window_, GCGraphicsExposures, &values);
}

XServerPaint::~XServerPaint() {
  if (gc_) XFreeGC(display_, gc_);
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
    const unsigned long pixel = PixelValueFor(color, masks_);
    if (!foregroundSet_ || pixel != foreground_) {
      XSetForeground(display_, gc_, pixel);
      foreground_ = pixel;
      foregroundSet_ = true;
    }
    XFillRectangles(display_, window_, gc_, run.data(), static_cast<int>(run.size()));
  }
}

void XServerPaint::Flush() {
  XFlush(display_);
}

}  // namespace sdlbackend
