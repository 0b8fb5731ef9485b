// Painting the play window on Wayland, with no OpenGL and no window-sized upload per key.
//
// The window's colour is a tiny buffer stretched over the window by wp_viewporter; each kept
// picture is a subsurface whose buffers the compositor keeps, moved by its position. All of a
// frame goes to the compositor in one commit of the window's surface (the subsurfaces are
// synchronised with it), so no half frame shows, and at most one commit goes out per frame the
// compositor asks for: a frame ready before the last one's frame callback waits for it, and what
// changed meanwhile goes out together (FramePacer). Only what changed is sent: a new colour is the
// tiny buffer, a moved picture its subsurface's position. A frame that is not one colour with
// pictures over it (composed areas) switches the window to whole-window buffers for good, damaged
// where the frames changed.
//
// Coordinates: the framework's are the output's physical pixels; the surfaces' are the
// compositor's logical ones, at the window's scale (SurfaceScale.h), which changes with the output
// the window is on. Every picture is drawn at its own size in physical pixels, placed on the grid
// where logical and physical pixels meet.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/wayland/FramePacer.h"
#include "platform/wayland/SceneModel.h"
#include "platform/wayland/ShmBuffers.h"
#include "platform/wayland/SurfaceScale.h"
#include "vcl/Platform.h"

struct wl_surface;
struct wl_subsurface;
struct wp_viewport;

namespace waylandbackend {

class WaylandConnection;
class WaylandWindow;

class WaylandPainter {
 public:
  WaylandPainter(WaylandConnection& connection, WaylandWindow& window);
  ~WaylandPainter();
  WaylandPainter(const WaylandPainter&) = delete;
  WaylandPainter& operator=(const WaylandPainter&) = delete;

  // The window's size as the framework paints it (physical pixels), as the compositor shows it
  // (logical), and the scale between them. Everything is placed again at the next frame.
  void SetGeometry(vcl::TPoint physical, vcl::TPoint logical, Scale scale);
  // The window shows from now on (the role configured), or no longer (its buffer taken off).
  void SetShown(bool shown);

  // As vcl::Platform's calls of the same names.
  vcl::FrameBuffer BeginFrame();
  void PaintFrame(std::span<const vcl::SolidArea> solid, std::span<const vcl::TRect> composed,
                  std::span<const vcl::PictureArea> pictures);
  int KeepPicture(std::int32_t width, std::int32_t height, std::span<const vcl::Pixel> pixels,
                  std::span<const std::uint8_t> opaque);

  // The compositor's frame callback came: a frame that waited goes out.
  void FrameDone();
  // Sends what changed outside a frame (the geometry), when the pacing lets it.
  void Update() { Send(); }

 private:
  struct Kept {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::vector<vcl::Pixel> Pixels;
    std::vector<std::uint8_t> Opaque;
    wl_surface* Surface = nullptr;
    wl_subsurface* Subsurface = nullptr;
    wp_viewport* Viewport = nullptr;
    // The picture without and with its see-through pixels, made when first shown; on a grid of
    // p physical pixels, once for each of the p x p pixels it may start on in a grid cell.
    std::vector<std::unique_ptr<ShmBuffer>> Buffers;
    ShmBuffer* Attached = nullptr;  // what the subsurface shows; null while hidden
    vcl::TPoint Position;           // the subsurface's, logical
    vcl::TPoint Destination;        // its size on the window, logical
    bool Changed = false;           // since the last commit
  };

  void Send();
  void Commit();
  void CommitScene();
  void CommitPixels();
  void PlacePicture(Kept& kept, const ScenePicture& where);
  ShmBuffer& PictureBuffer(Kept& kept, bool transparent, const PicturePlacement& placement);
  ShmBuffer& FreeBuffer(std::vector<std::unique_ptr<ShmBuffer>>& pool, std::int32_t width,
                        std::int32_t height);
  void EnterPixelMode(std::span<const vcl::TRect> composed);
  void RenderScene();

  WaylandConnection& connection_;
  WaylandWindow& window_;
  wp_viewport* viewport_ = nullptr;
  vcl::TPoint physical_;
  vcl::TPoint logical_;
  Scale scale_;
  bool shown_ = false;
  FramePacer pacer_;
  // Since the last commit: the window's size or scale, the colour; in pixel mode, the damage.
  bool geometryChanged_ = true;
  bool colorChanged_ = false;
  std::vector<vcl::TRect> damage_;
  // Pictures' buffers of an earlier scale that may still be shown, until the scale changes again.
  std::vector<std::unique_ptr<ShmBuffer>> retired_;
  SceneModel scene_;
  std::vector<Kept> kept_;
  std::vector<std::unique_ptr<ShmBuffer>> colors_;  // colour buffers, reused once released
  // The framework's buffer: only the parts it composes into are ever touched.
  std::unique_ptr<vcl::Pixel[]> frame_;
  vcl::TPoint frameSize_{};
  bool pixelMode_ = false;
  std::vector<std::unique_ptr<ShmBuffer>> wholes_;  // window-sized buffers, in pixel mode
};

}  // namespace waylandbackend
