#include "platform/wayland/WaylandPainter.h"

#include <SDL.h>
#include <wayland-client.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/sdl/wayland/WaylandConnection.h"
#include "vcl/Painter.h"
#include "viewporter-client-protocol.h"

namespace sdlbackend {
namespace {

// The side of the colour's buffer: its middle pixels are stretched over the window.
constexpr int kColorSide = 4;

int FloorDiv(int a, int b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

int CeilDiv(int a, int b) {
  return -FloorDiv(-a, b);
}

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

WaylandPainter::WaylandPainter(std::shared_ptr<WaylandConnection> connection, SDL_Window* window,
                               wl_surface* surface, std::function<int()> scale)
    : holder_(std::move(connection)),
      connection_(*holder_),
      window_(window),
      surface_(surface),
      scaleNow_(std::move(scale)) {
  viewport_ = wp_viewporter_get_viewport(connection_.Viewporter(), surface_);
  FollowScale();
}

void WaylandPainter::FollowScale() {
  const int now = std::max(scaleNow_(), 1);
  if (now == scale_) return;
  scale_ = now;
  // Buffers of the scale before last have long been replaced on screen.
  std::erase_if(retired_, [&](const std::unique_ptr<ShmBuffer>& b) {
    return std::none_of(kept_.begin(), kept_.end(),
                        [&](const Kept& k) { return k.Attached == b.get(); });
  });
  // Every picture is made again at the new scale, and the whole scene is placed again in the next
  // frame; what a picture shows now stays until then.
  for (Kept& k : kept_) {
    wl_surface_set_buffer_scale(k.Surface, scale_);
    for (std::unique_ptr<ShmBuffer>& b : k.Buffers)
      if (b && b.get() == k.Attached) retired_.push_back(std::move(b));
    k.Buffers.clear();
  }
  shownSize_ = {-1, -1};
}

WaylandPainter::~WaylandPainter() {
  for (Kept& k : kept_) {
    if (k.Subsurface) wl_subsurface_destroy(k.Subsurface);
    if (k.Surface) wl_surface_destroy(k.Surface);
  }
  if (viewport_) wp_viewport_destroy(viewport_);
  connection_.Flush();
}

vcl::TPoint WaylandPainter::WindowSize() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return {w * scale_, h * scale_};
}

vcl::FrameBuffer WaylandPainter::BeginFrame() {
  FollowScale();
  const vcl::TPoint size = WindowSize();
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
  FollowScale();
  Kept k;
  k.Width = width;
  k.Height = height;
  k.Pixels.assign(pixels.begin(), pixels.end());
  k.Opaque.assign(opaque.begin(), opaque.end());
  k.Surface = wl_compositor_create_surface(connection_.Compositor());
  k.Subsurface = wl_subcompositor_get_subsurface(connection_.Subcompositor(), k.Surface, surface_);
  // Pointer events stay on the window's own surface, where SDL looks for them and where the
  // pointer lock is.
  wl_region* none = wl_compositor_create_region(connection_.Compositor());
  wl_surface_set_input_region(k.Surface, none);
  wl_region_destroy(none);
  // Its buffers are in physical pixels, no crop (wlroots' pixman renderer loses the first row
  // and column of a cropped buffer) and no stretch.
  wl_surface_set_buffer_scale(k.Surface, scale_);
  kept_.push_back(std::move(k));
  return scene_.AddPicture(width, height);
}

ShmBuffer& WaylandPainter::FreeBuffer(std::vector<std::unique_ptr<ShmBuffer>>& pool,
                                      std::int32_t width, std::int32_t height) {
  connection_.DispatchPending();  // the releases SDL's reading has queued for us
  std::erase_if(pool, [&](const std::unique_ptr<ShmBuffer>& b) {
    return !b->Busy() && (b->Width() != width || b->Height() != height);
  });
  for (const auto& b : pool)
    if (!b->Busy()) return *b;
  pool.push_back(ShmBuffer::Make(connection_.Shm(), width, height, WL_SHM_FORMAT_XRGB8888));
  return *pool.back();
}

ShmBuffer& WaylandPainter::PictureBuffer(Kept& k, bool transparent, int dx, int dy) {
  const int s = scale_;
  const std::size_t slot = static_cast<std::size_t>((transparent ? s * s : 0) + dy * s + dx);
  if (k.Buffers.size() < static_cast<std::size_t>(2 * s * s)) k.Buffers.resize(2 * s * s);
  std::unique_ptr<ShmBuffer>& buffer = k.Buffers[slot];
  if (buffer) return *buffer;
  // A scaled buffer's size is whole logical pixels.
  buffer = ShmBuffer::Make(connection_.Shm(), CeilDiv(dx + k.Width, s) * s,
                           CeilDiv(dy + k.Height, s) * s, WL_SHM_FORMAT_ARGB8888);
  std::uint32_t* out = buffer->Pixels();
  const int stride = buffer->Width();
  std::memset(out, 0, static_cast<std::size_t>(stride) * buffer->Height() * 4);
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
    }
    return;
  }
  // A subsurface sits on logical pixels: on a scaled output the picture starts on any physical
  // pixel by starting that far into its buffer. (Parts past the window's edges are past the
  // output's, where the compositor clips them.)
  const int s = scale_;
  const int left = FloorDiv(where.Origin.X, s), top = FloorDiv(where.Origin.Y, s);
  ShmBuffer& buffer =
      PictureBuffer(k, where.Transparent, where.Origin.X - left * s, where.Origin.Y - top * s);
  // The compositor keeps what it was given: a picture that only moves sends no pixels again.
  if (k.Attached != &buffer) {
    wl_surface_attach(k.Surface, buffer.Buffer(), 0, 0);
    wl_surface_damage_buffer(k.Surface, 0, 0, buffer.Width(), buffer.Height());
    k.Attached = &buffer;
  }
  wl_subsurface_set_position(k.Subsurface, left, top);
  wl_surface_commit(k.Surface);
}

void WaylandPainter::PaintScene(const SceneChange& change, vcl::TPoint window) {
  const bool resized = !(window == shownSize_);
  if ((change.Color || resized) && scene_.HasColor()) {
    // Stretched from its middle: a compositor that scales in fixed point (wlroots' pixman
    // renderer) samples a little past the stretched part near the far edges, and a one-pixel
    // buffer then leaves the bottom rows empty.
    ShmBuffer& color = FreeBuffer(colors_, kColorSide, kColorSide);
    std::fill_n(color.Pixels(), kColorSide * kColorSide, scene_.Color());
    wl_surface_attach(surface_, color.Buffer(), 0, 0);
    wl_surface_damage_buffer(surface_, 0, 0, kColorSide, kColorSide);
    color.MarkBusy();
    wp_viewport_set_source(viewport_, wl_fixed_from_int(1), wl_fixed_from_int(1),
                           wl_fixed_from_int(kColorSide - 2), wl_fixed_from_int(kColorSide - 2));
    wp_viewport_set_destination(viewport_, window.X / scale_, window.Y / scale_);
    shownSize_ = window;
  }
  for (std::size_t n = 0; n < kept_.size(); ++n) {
    const bool changed = std::find(change.Pictures.begin(), change.Pictures.end(),
                                   static_cast<int>(n)) != change.Pictures.end();
    if (changed || resized) PlacePicture(kept_[n], scene_.Pictures()[n]);
  }
  // One commit of the window's surface shows the colour and every picture's new state together.
  wl_surface_commit(surface_);
  connection_.Flush();
}

void WaylandPainter::RenderScene(vcl::TPoint window) {
  const vcl::FrameBuffer frame{frame_.get(), window.X, window.Y, window.X};
  vcl::FillRect(frame, {0, 0, window.X, window.Y}, scene_.Color());
  for (std::size_t n = 0; n < kept_.size(); ++n) {
    const ScenePicture& p = scene_.Pictures()[n];
    if (p.Shown)
      DrawPicture(frame, kept_[n].Pixels, kept_[n].Opaque, p.Width, p.Height, p.Origin,
                  {0, 0, window.X, window.Y}, p.Transparent);
  }
}

void WaylandPainter::PaintPixels(std::span<const vcl::SolidArea> solid,
                                 std::span<const vcl::TRect> composed,
                                 std::span<const vcl::PictureArea> pictures, vcl::TPoint window) {
  if (!frame_ || !(frameSize_ == window)) BeginFrame();
  const vcl::FrameBuffer frame{frame_.get(), window.X, window.Y, window.X};
  const vcl::TRect whole{0, 0, window.X, window.Y};
  if (!pixelMode_) {
    // From now on the window shows whole frames: what the scene showed becomes pixels first,
    // around what the framework has just composed.
    std::vector<std::vector<vcl::Pixel>> kept;
    for (const vcl::TRect& a : composed) {
      const vcl::TRect r = vcl::Intersect(a, whole);
      std::vector<vcl::Pixel>& copy = kept.emplace_back();
      for (int y = r.Top; y < r.Bottom; ++y)
        copy.insert(copy.end(), frame.Row(y) + r.Left, frame.Row(y) + r.Right);
    }
    RenderScene(window);
    for (std::size_t i = 0; i < composed.size(); ++i) {
      const vcl::TRect r = vcl::Intersect(composed[i], whole);
      for (int y = r.Top; y < r.Bottom; ++y)
        std::copy_n(kept[i].begin() + static_cast<std::ptrdiff_t>(y - r.Top) * r.Width(), r.Width(),
                    frame.Row(y) + r.Left);
    }
    for (Kept& k : kept_) PlacePicture(k, {});
    pixelMode_ = true;
  }
  for (const vcl::SolidArea& s : solid) vcl::FillRect(frame, s.Area, s.Color);
  for (const vcl::PictureArea& p : pictures) {
    vcl::FillRect(frame, p.Area, p.Ground);
    const int n = p.Layer.Picture;
    if (n < 0 || n >= static_cast<int>(kept_.size())) continue;
    const Kept& k = kept_[n];
    DrawPicture(frame, k.Pixels, k.Opaque, k.Width, k.Height, p.Layer.Origin, p.Area,
                p.Layer.Transparent);
  }
  ShmBuffer& buffer = FreeBuffer(wholes_, window.X, window.Y);
  std::memcpy(buffer.Pixels(), frame_.get(), static_cast<std::size_t>(window.X) * window.Y * 4);
  wl_surface_attach(surface_, buffer.Buffer(), 0, 0);
  buffer.MarkBusy();
  const auto damage = [&](const vcl::TRect& a) {
    const vcl::TRect r = vcl::Intersect(a, whole);
    if (!r.IsEmpty()) wl_surface_damage_buffer(surface_, r.Left, r.Top, r.Width(), r.Height());
  };
  if (!(window == shownSize_)) damage(whole);
  for (const vcl::SolidArea& s : solid) damage(s.Area);
  for (const vcl::TRect& a : composed) damage(a);
  for (const vcl::PictureArea& p : pictures) damage(p.Area);
  wp_viewport_set_source(viewport_, wl_fixed_from_int(0), wl_fixed_from_int(0),
                         wl_fixed_from_int(window.X), wl_fixed_from_int(window.Y));
  wp_viewport_set_destination(viewport_, window.X / scale_, window.Y / scale_);
  shownSize_ = window;
  wl_surface_commit(surface_);
  connection_.Flush();
}

void WaylandPainter::PaintFrame(std::span<const vcl::SolidArea> solid,
                                std::span<const vcl::TRect> composed,
                                std::span<const vcl::PictureArea> pictures) {
  if (connection_.Broken()) EndOnLostCompositor();
  FollowScale();
  const vcl::TPoint window = WindowSize();
  if (window.X <= 0 || window.Y <= 0) return;
  if (!pixelMode_) {
    if (const std::optional<SceneChange> change = scene_.Apply(solid, composed, pictures, window)) {
      PaintScene(*change, window);
      return;
    }
  }
  PaintPixels(solid, composed, pictures, window);
}

}  // namespace sdlbackend
