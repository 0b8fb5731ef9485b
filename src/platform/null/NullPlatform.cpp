/*
 * Implements a window-less Platform that records calls for tests. Each call updates held state
 * (window, visibility, pointer, confinement, pauses) and logs a line. Events come from a queue,
 * and onIdle_ runs when a waiting caller finds the queue empty. When mirrorScreen_ is set,
 * PaintFrame rebuilds screenCopy_ from solid fills, kept pictures and composed areas of the frame
 * buffer, in that order. ScreenPixel can then read back what a screen would show. The two Default
 * functions each hand out a single shared null instance.
 */
#include "platform/null/NullPlatform.h"

#include <algorithm>
#include <cstring>

#include "vcl/Application.h"

namespace nullplatform {

using vcl::TPoint;
using vcl::TRect;

namespace {
std::string RectText(const TRect& r) {
  return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) +
         "," + std::to_string(r.Bottom);
}
}  // namespace

NullPlatform::NullPlatform(TPoint screen) : screen_(screen) {}

void NullPlatform::OpenWindow(const vcl::WindowDescription& description) {
  window_ = description;
  open_ = true;
  Log("OpenWindow " + RectText(description.Bounds) + (description.Maximized ? " maximized" : ""));
}

void NullPlatform::SetWindowBounds(const TRect& bounds) {
  window_.Bounds = bounds;
  Log("SetWindowBounds " + RectText(bounds));
}

void NullPlatform::ShowWindow(bool visible) {
  visible_ = visible;
  Log(visible ? "ShowWindow 1" : "ShowWindow 0");
}

bool NullPlatform::NextEvent(vcl::Event& event, bool wait) {
  // The idle hook runs only when the caller would wait and nothing is queued, so a test can queue
  // events from it. If it queues none, false is still returned.
  if (events_.empty() && wait && onIdle_) onIdle_();
  if (events_.empty()) return false;
  event = events_.front();
  events_.pop_front();
  return true;
}

vcl::FrameBuffer NullPlatform::BeginFrame() {
  const int w = std::max(0, window_.Bounds.Width());
  const int h = std::max(0, window_.Bounds.Height());
  const std::size_t size = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  // Both buffers are zeroed only when the pixel count changes, so a move or a reshape to the same
  // area keeps their contents; 640x480 is 307200 pixels.
  if (buffer_.size() != size) {
    buffer_.assign(size, 0);
    screenCopy_.assign(size, 0);
  }
  // The stride equals the width, so rows are packed with no gap.
  return {buffer_.data(), w, h, w};
}

int NullPlatform::KeepPicture(std::int32_t width, std::int32_t height,
                              std::span<const vcl::Pixel> pixels,
                              std::span<const std::uint8_t> opaque) {
  // Returns -1 when pictures are not kept. Otherwise it returns the index of the new copy, which
  // PictureArea's Layer.Picture later names.
  if (!keepsPictures_) return -1;
  kept_.push_back({width, height, {pixels.begin(), pixels.end()}, {opaque.begin(), opaque.end()}});
  Log("KeepPicture " + std::to_string(width) + "x" + std::to_string(height));
  return static_cast<int>(kept_.size()) - 1;
}

void NullPlatform::PaintFrame(std::span<const vcl::SolidArea> solid,
                              std::span<const TRect> composed,
                              std::span<const vcl::PictureArea> pictures) {
  ++presents_;
  lastFilled_.assign(solid.begin(), solid.end());
  lastPictures_.assign(pictures.begin(), pictures.end());
  lastPresented_.assign(composed.begin(), composed.end());
  for (const TRect& a : composed)
    pixelsSent_ += static_cast<std::uint64_t>(a.Width()) * static_cast<std::uint64_t>(a.Height());
  Log("Present");
  if (!mirrorScreen_) return;
  const int w = window_.Bounds.Width();
  // Resized to match buffer_, so the composed copies below index the same layout.
  if (screenCopy_.size() != buffer_.size()) screenCopy_.assign(buffer_.size(), 0);
  const TRect whole{0, 0, w, window_.Bounds.Height()};
  // The order matters because later steps overwrite earlier ones: pictures land over solid fills,
  // and composed areas land over both.
  for (const vcl::SolidArea& s : solid) {
    const TRect r = vcl::Intersect(s.Area, whole);
    for (int y = r.Top; y < r.Bottom; ++y)
      std::fill_n(&screenCopy_[static_cast<std::size_t>(y) * w + r.Left], r.Width(), s.Color);
  }
  for (const vcl::PictureArea& p : pictures) {
    const Kept& k = kept_.at(static_cast<std::size_t>(p.Layer.Picture));
    const TRect r = vcl::Intersect(p.Area, whole);
    for (int y = r.Top; y < r.Bottom; ++y) {
      for (int x = r.Left; x < r.Right; ++x) {
        // Picture coordinates are relative to the layer's origin: with origin 10,20, screen pixel
        // 15,25 reads picture pixel 5,5. Outside the picture the ground colour shows.
        const int px = x - p.Layer.Origin.X;
        const int py = y - p.Layer.Origin.Y;
        vcl::Pixel colour = p.Ground;
        if (px >= 0 && py >= 0 && px < k.Width && py < k.Height) {
          const std::size_t i = static_cast<std::size_t>(py) * k.Width + px;
          // On a transparent layer, only the picture pixels marked opaque replace the ground.
          if (!p.Layer.Transparent || k.Opaque[i]) colour = k.Pixels[i];
        }
        screenCopy_[static_cast<std::size_t>(y) * w + x] = colour;
      }
    }
  }
  // Composed areas are copied straight from the frame buffer, last, so they win over everything
  // else.
  for (const TRect& a : composed) {
    for (int y = a.Top; y < a.Bottom; ++y)
      std::memcpy(&screenCopy_[static_cast<std::size_t>(y) * w + a.Left],
                  &buffer_[static_cast<std::size_t>(y) * w + a.Left],
                  sizeof(vcl::Pixel) * a.Width());
  }
}

vcl::Pixel NullPlatform::ScreenPixel(int x, int y) const {
  // Reads the copy row-major, with the window's width as the stride.
  return screenCopy_[static_cast<std::size_t>(y) * window_.Bounds.Width() + x];
}

void NullPlatform::SetPointerVisible(bool visible) {
  pointerVisible_ = visible;
  Log(visible ? "PointerVisible 1" : "PointerVisible 0");
}

bool NullPlatform::ConfinePointer(const TRect* area) {
  // A test can refuse confining to an area, but releasing with a null area always succeeds.
  if (area && refuseConfinement_) {
    Log("Confine refused " + RectText(*area));
    return false;
  }
  if (area) {
    confinement_ = *area;
  } else {
    confinement_.reset();
  }
  Log(area ? "Confine " + RectText(*area) : "Confine none");
  return true;
}

void NullPlatform::WarpPointer(TPoint p) {
  pointer_ = p;
  Log("Warp " + std::to_string(p.X) + "," + std::to_string(p.Y));
}

void NullPlatform::Pause(std::uint32_t milliseconds) {
  // Tests do not wait: the pause is recorded, not slept.
  pausedMs_ += milliseconds;
  Log("Pause " + std::to_string(milliseconds));
}

}  // namespace nullplatform

namespace {
// The single silent sound service that DefaultSoundService hands out.
nullplatform::NullSoundService g_silence;
}  // namespace

// A program linked with the null backend has no window system and plays no sound.
vcl::Platform& vcl::DefaultPlatform() {
  static nullplatform::NullPlatform platform;
  return platform;
}

sound::SoundService& sound::DefaultSoundService() {
  return g_silence;
}
