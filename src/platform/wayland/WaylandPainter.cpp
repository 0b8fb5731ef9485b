#include "platform/wayland/WaylandPainter.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>

#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandWindow.h"
#include "vcl/Painter.h"
#include "viewporter-client-protocol.h"

namespace waylandbackend {
namespace {

// The side of the colour's buffer: its middle pixels are stretched over the window.
constexpr int kColorSide = 4;

// Draws a kept picture with its top-left corner at `origin`, clipped to `clip`.
void DrawPicture(const vcl::FrameBuffer& frame, std::span<const vcl::Pixel> pixels,
                 std::span<const std::uint8_t> opaque, std::int32_t width, std::int32_t height,
                 vcl::TPoint origin, const vcl::TRect& clip, bool transparent) {
  const vcl::TRect r = vcl::Intersect(
      vcl::Intersect(clip, {origin.X, origin.Y, origin.X + width, origin.Y + height}),
      {0, 0, frame.Width, frame.Height});
  for (int y = r.Top; y < r.Bottom; ++y) {
    vcl::Pixel* row = frame.Row(y);
    const std::size_t from = static_cast<std::size_t>(y - origin.Y) * width;
    for (int x = r.Left; x < r.Right; ++x) {
      const std::size_t i = from + (x - origin.X);
      if (!transparent || opaque[i]) row[x] = pixels[i];
    }
  }
}

}  // namespace

WaylandPainter::WaylandPainter(WaylandConnection& connection, WaylandWindow& window)
    : connection_(connection), window_(window) {
  viewport_ = wp_viewporter_get_viewport(connection_.Viewporter(), window_.Surface());
}

WaylandPainter::~WaylandPainter() {
  for (Kept& k : kept_) {
    if (k.Viewport) wp_viewport_destroy(k.Viewport);
    if (k.Subsurface) wl_subsurface_destroy(k.Subsurface);
    if (k.Surface) wl_surface_destroy(k.Surface);
  }
  if (viewport_) wp_viewport_destroy(viewport_);
  connection_.Flush();
}

void WaylandPainter::SetGeometry(vcl::TPoint physical, vcl::TPoint logical, Scale scale) {
  if (physical == physical_ && logical == logical_ && scale == scale_) return;
  if (!(scale == scale_)) {
    // Buffers of the scale before last have long been replaced on screen.
    std::erase_if(retired_, [&](const std::unique_ptr<ShmBuffer>& b) {
      return std::none_of(kept_.begin(), kept_.end(),
                          [&](const Kept& k) { return k.Attached == b.get(); });
    });
    // Every picture is made again at the new scale; what a picture shows now stays until the
    // next commit places it again.
    for (Kept& k : kept_) {
      for (std::unique_ptr<ShmBuffer>& b : k.Buffers)
        if (b && b.get() == k.Attached) retired_.push_back(std::move(b));
      k.Buffers.clear();
    }
  }
  physical_ = physical;
  logical_ = logical;
  scale_ = scale;
  geometryChanged_ = true;
}

void WaylandPainter::SetShown(bool shown) {
  shown_ = shown;
  pacer_.Reset();
  // Unmapped, the surface lost its buffer: all of the scene goes again at the next showing.
  if (!shown) {
    geometryChanged_ = true;
    for (Kept& k : kept_) k.Attached = nullptr;
  }
}

vcl::FrameBuffer WaylandPainter::BeginFrame() {
  const vcl::TPoint size = physical_;
  if (size.X <= 0 || size.Y <= 0) return {};
  if (!frame_ || !(size == frameSize_)) {
    // Not value-initialised: pages the framework never composes into are never touched.
    frame_.reset(new vcl::Pixel[static_cast<std::size_t>(size.X) * size.Y]);
    frameSize_ = size;
  }
  return {frame_.get(), size.X, size.Y, size.X};
}

int WaylandPainter::KeepPicture(std::int32_t width, std::int32_t height,
                                std::span<const vcl::Pixel> pixels,
                                std::span<const std::uint8_t> opaque) {
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (width <= 0 || height <= 0 || pixels.size() != count || opaque.size() != count) return -1;
  Kept k;
  k.Width = width;
  k.Height = height;
  k.Pixels.assign(pixels.begin(), pixels.end());
  k.Opaque.assign(opaque.begin(), opaque.end());
  k.Surface = wl_compositor_create_surface(connection_.Compositor());
  k.Subsurface =
      wl_subcompositor_get_subsurface(connection_.Subcompositor(), k.Surface, window_.Surface());
  // Pointer events stay on the window's own surface, where the pointer lock is.
  wl_region* none = wl_compositor_create_region(connection_.Compositor());
  wl_surface_set_input_region(k.Surface, none);
  wl_region_destroy(none);
  // Its buffers are in physical pixels, shown at the size they have there; no crop (wlroots'
  // pixman renderer loses the first row and column of a cropped buffer).
  k.Viewport = wp_viewporter_get_viewport(connection_.Viewporter(), k.Surface);
  kept_.push_back(std::move(k));
  return scene_.AddPicture(width, height);
}

ShmBuffer& WaylandPainter::FreeBuffer(std::vector<std::unique_ptr<ShmBuffer>>& pool,
                                      std::int32_t width, std::int32_t height) {
  std::erase_if(pool, [&](const std::unique_ptr<ShmBuffer>& b) {
    return !b->Busy() && (b->Width() != width || b->Height() != height);
  });
  for (const auto& b : pool)
    if (!b->Busy()) return *b;
  pool.push_back(ShmBuffer::Make(connection_.Shm(), width, height, WL_SHM_FORMAT_XRGB8888));
  return *pool.back();
}

ShmBuffer& WaylandPainter::PictureBuffer(Kept& k, bool transparent,
                                         const PicturePlacement& placement) {
  const int p = scale_.Physical;
  const std::size_t slot = static_cast<std::size_t>((transparent ? p * p : 0) +
                                                    placement.Shift.Y * p + placement.Shift.X);
  if (k.Buffers.size() < static_cast<std::size_t>(2 * p * p)) k.Buffers.resize(2 * p * p);
  std::unique_ptr<ShmBuffer>& buffer = k.Buffers[slot];
  if (buffer) return *buffer;
  buffer = ShmBuffer::Make(connection_.Shm(), placement.BufferSize.X, placement.BufferSize.Y,
                           WL_SHM_FORMAT_ARGB8888);
  std::uint32_t* out = buffer->Pixels();
  const int stride = buffer->Width();
  std::memset(out, 0, static_cast<std::size_t>(stride) * buffer->Height() * 4);
  const int dx = placement.Shift.X, dy = placement.Shift.Y;
  for (int y = 0; y < k.Height; ++y) {
    for (int x = 0; x < k.Width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * k.Width + x;
      // Premultiplied: a see-through pixel is all zero, a shown one fully opaque.
      if (!transparent || k.Opaque[i])
        out[static_cast<std::size_t>(y + dy) * stride + x + dx] = 0xFF000000u | k.Pixels[i];
    }
  }
  return *buffer;
}

void WaylandPainter::PlacePicture(Kept& k, const ScenePicture& where) {
  if (!where.Shown) {
    if (k.Attached) {
      wl_surface_attach(k.Surface, nullptr, 0, 0);
      wl_surface_commit(k.Surface);
      k.Attached = nullptr;
      // sway 1.7 repaints nothing where a subsurface went away (it damages the unmapped surface's
      // size, which is nothing by then): the window's own surface is damaged there instead.
      wl_surface_damage(window_.Surface(), k.Position.X, k.Position.Y, k.Destination.X,
                        k.Destination.Y);
    }
    return;
  }
  const PicturePlacement placement =
      waylandbackend::PlacePicture(where.Origin, {k.Width, k.Height}, scale_);
  ShmBuffer& buffer = PictureBuffer(k, where.Transparent, placement);
  // The compositor keeps what it was given: a picture that only moves sends no pixels again.
  if (k.Attached != &buffer) {
    wl_surface_attach(k.Surface, buffer.Buffer(), 0, 0);
    wl_surface_damage_buffer(k.Surface, 0, 0, buffer.Width(), buffer.Height());
    k.Attached = &buffer;
  }
  if (!(placement.Destination == k.Destination)) {
    wp_viewport_set_destination(k.Viewport, placement.Destination.X, placement.Destination.Y);
    k.Destination = placement.Destination;
  }
  wl_subsurface_set_position(k.Subsurface, placement.Position.X, placement.Position.Y);
  k.Position = placement.Position;
  wl_surface_commit(k.Surface);
}

void WaylandPainter::PaintFrame(std::span<const vcl::SolidArea> solid,
                                std::span<const vcl::TRect> composed,
                                std::span<const vcl::PictureArea> pictures) {
  if (physical_.X <= 0 || physical_.Y <= 0) return;
  if (!pixelMode_) {
    if (const std::optional<SceneChange> change =
            scene_.Apply(solid, composed, pictures, physical_)) {
      colorChanged_ = colorChanged_ || change->Color;
      for (const int n : change->Pictures) kept_[static_cast<std::size_t>(n)].Changed = true;
      Send();
      return;
    }
    EnterPixelMode(composed);
  }
  if (!frame_ || !(frameSize_ == physical_)) BeginFrame();
  const vcl::FrameBuffer frame{frame_.get(), physical_.X, physical_.Y, physical_.X};
  for (const vcl::SolidArea& s : solid) vcl::FillRect(frame, s.Area, s.Color);
  for (const vcl::PictureArea& p : pictures) {
    vcl::FillRect(frame, p.Area, p.Ground);
    const int n = p.Layer.Picture;
    if (n < 0 || n >= static_cast<int>(kept_.size())) continue;
    const Kept& k = kept_[static_cast<std::size_t>(n)];
    DrawPicture(frame, k.Pixels, k.Opaque, k.Width, k.Height, p.Layer.Origin, p.Area,
                p.Layer.Transparent);
  }
  for (const vcl::SolidArea& s : solid) damage_.push_back(s.Area);
  for (const vcl::TRect& a : composed) damage_.push_back(a);
  for (const vcl::PictureArea& p : pictures) damage_.push_back(p.Area);
  Send();
}

void WaylandPainter::EnterPixelMode(std::span<const vcl::TRect> composed) {
  // From now on the window shows whole frames: what the scene showed becomes pixels first,
  // around what the framework has just composed.
  if (!frame_ || !(frameSize_ == physical_)) BeginFrame();
  const vcl::FrameBuffer frame{frame_.get(), physical_.X, physical_.Y, physical_.X};
  const vcl::TRect whole{0, 0, physical_.X, physical_.Y};
  std::vector<std::vector<vcl::Pixel>> saved;
  for (const vcl::TRect& a : composed) {
    const vcl::TRect r = vcl::Intersect(a, whole);
    std::vector<vcl::Pixel>& copy = saved.emplace_back();
    for (int y = r.Top; y < r.Bottom; ++y)
      copy.insert(copy.end(), frame.Row(y) + r.Left, frame.Row(y) + r.Right);
  }
  RenderScene();
  for (std::size_t i = 0; i < composed.size(); ++i) {
    const vcl::TRect r = vcl::Intersect(composed[i], whole);
    for (int y = r.Top; y < r.Bottom; ++y)
      std::copy_n(saved[i].begin() + static_cast<std::ptrdiff_t>(y - r.Top) * r.Width(), r.Width(),
                  frame.Row(y) + r.Left);
  }
  for (Kept& k : kept_) PlacePicture(k, {});
  pixelMode_ = true;
  geometryChanged_ = true;
}

void WaylandPainter::RenderScene() {
  const vcl::FrameBuffer frame{frame_.get(), physical_.X, physical_.Y, physical_.X};
  vcl::FillRect(frame, {0, 0, physical_.X, physical_.Y}, scene_.Color());
  for (std::size_t n = 0; n < kept_.size(); ++n) {
    const ScenePicture& p = scene_.Pictures()[n];
    if (p.Shown)
      DrawPicture(frame, kept_[n].Pixels, kept_[n].Opaque, p.Width, p.Height, p.Origin,
                  {0, 0, physical_.X, physical_.Y}, p.Transparent);
  }
}

void WaylandPainter::Send() {
  if (shown_ && pacer_.Ready()) Commit();
}

void WaylandPainter::FrameDone() {
  if (pacer_.FrameDone() && shown_) Commit();
}

void WaylandPainter::Commit() {
  if (logical_.X <= 0 || logical_.Y <= 0) return;
  const bool changed =
      pixelMode_
          ? (geometryChanged_ || !damage_.empty())
          : (geometryChanged_ || colorChanged_ ||
             std::any_of(kept_.begin(), kept_.end(), [](const Kept& k) { return k.Changed; }));
  // A commit that changes nothing would ask for a frame the compositor has no reason to draw.
  if (!changed) return;
  if (!pixelMode_ && !scene_.HasColor()) return;  // nothing to show yet: the window stays unmapped
  if (geometryChanged_) {
    // Every pixel of the window is opaque: told so, a compositor that culls what an opaque surface
    // hides need not draw the desktop below the window, and may copy its pixels without blending.
    wl_region* all = wl_compositor_create_region(connection_.Compositor());
    wl_region_add(all, 0, 0, logical_.X, logical_.Y);
    wl_surface_set_opaque_region(window_.Surface(), all);
    wl_region_destroy(all);
  }
  if (pixelMode_) {
    CommitPixels();
  } else {
    CommitScene();
  }
  geometryChanged_ = false;
  colorChanged_ = false;
  damage_.clear();
  for (Kept& k : kept_) k.Changed = false;
  window_.Commit(logical_);
  window_.MarkMapped();
  pacer_.Committed();
}

void WaylandPainter::CommitScene() {
  if (colorChanged_ || geometryChanged_) {
    // Stretched from its middle: a compositor that scales in fixed point (wlroots' pixman
    // renderer) samples a little past the stretched part near the far edges, and a one-pixel
    // buffer then leaves the bottom rows empty.
    ShmBuffer& color = FreeBuffer(colors_, kColorSide, kColorSide);
    std::fill_n(color.Pixels(), kColorSide * kColorSide, scene_.Color());
    wl_surface_attach(window_.Surface(), color.Buffer(), 0, 0);
    wl_surface_damage_buffer(window_.Surface(), 0, 0, kColorSide, kColorSide);
    color.MarkBusy();
    if (geometryChanged_) {
      wp_viewport_set_source(viewport_, wl_fixed_from_int(1), wl_fixed_from_int(1),
                             wl_fixed_from_int(kColorSide - 2), wl_fixed_from_int(kColorSide - 2));
      wp_viewport_set_destination(viewport_, logical_.X, logical_.Y);
    }
  }
  for (std::size_t n = 0; n < kept_.size(); ++n)
    if (kept_[n].Changed || geometryChanged_) PlacePicture(kept_[n], scene_.Pictures()[n]);
}

void WaylandPainter::CommitPixels() {
  if (!frame_ || !(frameSize_ == physical_)) return;
  ShmBuffer& buffer = FreeBuffer(wholes_, physical_.X, physical_.Y);
  std::memcpy(buffer.Pixels(), frame_.get(),
              static_cast<std::size_t>(physical_.X) * physical_.Y * 4);
  wl_surface_attach(window_.Surface(), buffer.Buffer(), 0, 0);
  buffer.MarkBusy();
  const vcl::TRect whole{0, 0, physical_.X, physical_.Y};
  if (geometryChanged_) damage_.assign(1, whole);
  for (const vcl::TRect& a : damage_) {
    const vcl::TRect r = vcl::Intersect(a, whole);
    if (!r.IsEmpty())
      wl_surface_damage_buffer(window_.Surface(), r.Left, r.Top, r.Width(), r.Height());
  }
  if (geometryChanged_) {
    wp_viewport_set_source(viewport_, wl_fixed_from_int(0), wl_fixed_from_int(0),
                           wl_fixed_from_int(physical_.X), wl_fixed_from_int(physical_.Y));
    wp_viewport_set_destination(viewport_, logical_.X, logical_.Y);
  }
}

}  // namespace waylandbackend
