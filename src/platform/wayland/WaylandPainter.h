// Painting the play window natively on Wayland, with no OpenGL and no window-sized upload per key.
//
// SDL 2.26's Wayland driver gives no window surface, so the session paints SDL's wl_surface
// itself. The window's colour is a tiny buffer stretched over the window by wp_viewporter; each
// kept picture is a subsurface whose buffer the compositor keeps, moved by its position. All of a
// frame goes to the compositor in one commit of the window's surface (the subsurfaces are
// synchronised with it), so no half frame shows. A frame that is not one colour with pictures
// over it (composed areas) switches the window to whole-window buffers for good.
//
// Coordinates: the framework's are the output's physical pixels; the surfaces' are the
// compositor's logical ones, `scale` times smaller. The scale is the output's the window plays on,
// and changes with it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "platform/sdl/DisplaySession.h"
#include "platform/wayland/SceneModel.h"
#include "platform/wayland/ShmBuffers.h"

struct SDL_Window;
struct wl_surface;
struct wl_subsurface;
struct wp_viewport;

namespace sdlbackend {

class WaylandConnection;

class WaylandPainter final : public FramePainter {
 public:
  // `scale` tells the output's scale whenever asked, for as long as the painter lives.
  WaylandPainter(std::shared_ptr<WaylandConnection> connection, SDL_Window* window,
                 wl_surface* surface, std::function<int()> scale);
  ~WaylandPainter() override;

  vcl::FrameBuffer BeginFrame() override;
  void PaintFrame(std::span<const vcl::SolidArea> solid, std::span<const vcl::TRect> composed,
                  std::span<const vcl::PictureArea> pictures) override;
  int KeepPicture(std::int32_t width, std::int32_t height, std::span<const vcl::Pixel> pixels,
                  std::span<const std::uint8_t> opaque) override;

 private:
  struct Kept {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::vector<vcl::Pixel> Pixels;
    std::vector<std::uint8_t> Opaque;
    wl_surface* Surface = nullptr;
    wl_subsurface* Subsurface = nullptr;
    // The picture without and with its see-through pixels, made when first shown; on an output
    // of scale s, once for each of the s x s physical pixels it may start on in a logical one.
    std::vector<std::unique_ptr<ShmBuffer>> Buffers;
    ShmBuffer* Attached = nullptr;  // what the subsurface shows; null while hidden
  };

  vcl::TPoint WindowSize() const;  // physical pixels
  void FollowScale();
  void PlacePicture(Kept& kept, const ScenePicture& where);
  ShmBuffer& PictureBuffer(Kept& kept, bool transparent, int dx, int dy);
  ShmBuffer& FreeBuffer(std::vector<std::unique_ptr<ShmBuffer>>& pool, std::int32_t width,
                        std::int32_t height);
  void AttachWhole(ShmBuffer& buffer, vcl::TPoint window);
  void PaintScene(const SceneChange& change, vcl::TPoint window);
  void PaintPixels(std::span<const vcl::SolidArea> solid, std::span<const vcl::TRect> composed,
                   std::span<const vcl::PictureArea> pictures, vcl::TPoint window);
  void RenderScene(vcl::TPoint window);

  std::shared_ptr<WaylandConnection> holder_;
  WaylandConnection& connection_;
  SDL_Window* window_;
  wl_surface* surface_;
  wp_viewport* viewport_ = nullptr;
  std::function<int()> scaleNow_;
  int scale_ = 1;
  // Pictures' buffers of an earlier scale that may still be shown, until the next frame's commit.
  std::vector<std::unique_ptr<ShmBuffer>> retired_;
  SceneModel scene_;
  std::vector<Kept> kept_;
  std::vector<std::unique_ptr<ShmBuffer>> colors_;  // colour buffers, reused once released
  vcl::TPoint shownSize_{-1, -1};                   // the window size the colour was stretched to
  // The framework's buffer: only the parts it composes into are ever touched.
  std::unique_ptr<vcl::Pixel[]> frame_;
  vcl::TPoint frameSize_{};
  bool pixelMode_ = false;
  std::vector<std::unique_ptr<ShmBuffer>> wholes_;  // window-sized buffers, in pixel mode
};

}  // namespace sdlbackend
