// The play window: a wl_surface with the xdg_toplevel role, full screen on the output the
// compositor chooses (none is named), its window geometry set to the window alone (a picture's
// subsurface past an edge would otherwise widen it, and the compositor would move it to fit), the
// outputs it is on, its preferred fractional scale where the compositor tells one, and its frame
// callbacks.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "vcl/Types.h"

struct wl_array;
struct wl_callback;
struct wl_output;
struct wl_surface;
struct wp_fractional_scale_v1;
struct xdg_surface;
struct xdg_toplevel;

namespace waylandbackend {

class WaylandConnection;

class WaylandWindow {
 public:
  struct Listener {
    std::function<void()> Close;      // the compositor asks the window to close
    std::function<void()> FrameDone;  // the frame callback of the last commit came
  };
  WaylandWindow(WaylandConnection& connection, Listener listener);
  ~WaylandWindow();
  WaylandWindow(const WaylandWindow&) = delete;
  WaylandWindow& operator=(const WaylandWindow&) = delete;

  wl_surface* Surface() const { return surface_; }
  bool Mapped() const { return mapped_; }

  // Asks for the full-screen state or leaves it; takes effect from the next configure.
  void SetFullScreen(bool fullScreen);
  // Makes the window ready to show: the role's first commit and its configure, waited for.
  void PrepareToShow();
  // The first buffer went out with the last commit: the window shows.
  void MarkMapped() { mapped_ = true; }
  // Takes the window off the screen at once (a null buffer).
  void Hide();

  // Commits the surface, with a frame callback asked for; the window geometry goes with it.
  void Commit(vcl::TPoint logicalSize);

  // What the compositor said of the window.
  vcl::TPoint Configured() const { return configured_; }
  bool ConfiguredFullScreen() const { return configuredFullScreen_; }
  const std::vector<std::uint32_t>& Entered() const { return entered_; }
  std::uint32_t Fractional120() const { return fractional120_; }
  // Whether any of these changed since the last call.
  bool TakeChange();

 private:
  static void SurfaceEnter(void* self, wl_surface*, wl_output* output);
  static void SurfaceLeave(void* self, wl_surface*, wl_output* output);
  static void Configure(void* self, xdg_surface* surface, std::uint32_t serial);
  static void ToplevelConfigure(void* self, xdg_toplevel*, std::int32_t width, std::int32_t height,
                                wl_array* states);
  static void ToplevelClose(void* self, xdg_toplevel*);
  static void PreferredScale(void* self, wp_fractional_scale_v1*, std::uint32_t scale);
  static void Frame(void* self, wl_callback* callback, std::uint32_t);

  WaylandConnection& connection_;
  Listener listener_;
  wl_surface* surface_ = nullptr;
  xdg_surface* xdgSurface_ = nullptr;
  xdg_toplevel* toplevel_ = nullptr;
  wp_fractional_scale_v1* fractional_ = nullptr;
  wl_callback* frame_ = nullptr;
  bool fullScreen_ = true;
  bool configuredOnce_ = false;  // since the role's first commit (or the last hiding)
  bool mapped_ = false;
  vcl::TPoint geometry_{-1, -1};
  // The configure under way, and the last one applied.
  vcl::TPoint pendingSize_;
  bool pendingFullScreen_ = false;
  vcl::TPoint configured_;
  bool configuredFullScreen_ = false;
  std::vector<std::uint32_t> entered_;  // global names, the latest last
  std::uint32_t fractional120_ = 0;
  bool changed_ = false;
};

}  // namespace waylandbackend
