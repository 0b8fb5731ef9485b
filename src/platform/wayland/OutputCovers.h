// See-through full-screen windows of the toy's own over the outputs it does not play on.
//
// Wayland lets no client move the pointer, and a compositor locks it only for the surface it is
// over (mutter, kwin and weston also want that window to have the keyboard focus): a pointer that
// starts on another output than the play window's never comes near the lock, and stays free there.
// A cover on each other output puts a surface of the toy's under it wherever it is; the seat locks
// it there, and its relative motion moves the toy's own pointer, held in the play screen's corner.
// The covers show nothing (one transparent pixel stretched over the output), take every click
// meant for the desktop below, and go as soon as the pointer is over the play window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

struct wl_array;
struct wl_surface;
struct wp_viewport;
struct xdg_surface;
struct xdg_toplevel;

namespace waylandbackend {

class ShmBuffer;
class WaylandConnection;

class OutputCovers {
 public:
  // `close`: the compositor asked a cover to close (the user's close request reached it, as it
  // has the keyboard focus): the toy's close request.
  OutputCovers(WaylandConnection& connection, std::function<void()> close);
  ~OutputCovers();
  OutputCovers(const OutputCovers&) = delete;
  OutputCovers& operator=(const OutputCovers&) = delete;

  // Covers exactly the outputs named (wl_output global names); none takes every cover away.
  void Cover(std::span<const std::uint32_t> outputs);
  bool Owns(const wl_surface* surface) const { return OutputOf(surface).has_value(); }
  // The output the cover of `surface` is over; nothing for a surface that is no cover.
  std::optional<std::uint32_t> OutputOf(const wl_surface* surface) const;
  bool Any() const { return !covers_.empty(); }

 private:
  struct Sheet {
    OutputCovers* Owner = nullptr;
    std::uint32_t Output = 0;
    wl_surface* Surface = nullptr;
    xdg_surface* XdgSurface = nullptr;
    xdg_toplevel* Toplevel = nullptr;
    wp_viewport* Viewport = nullptr;
    std::int32_t Width = 0;  // the configure under way, in logical pixels
    std::int32_t Height = 0;
  };
  std::unique_ptr<Sheet> Make(std::uint32_t output);
  static void Destroy(Sheet& sheet);
  static void ToplevelConfigure(void* cover, xdg_toplevel*, std::int32_t width, std::int32_t height,
                                wl_array*);
  static void Configure(void* cover, xdg_surface* surface, std::uint32_t serial);
  static void ToplevelClose(void* cover, xdg_toplevel*);

  WaylandConnection& connection_;
  std::function<void()> close_;
  std::unique_ptr<ShmBuffer> clear_;  // the one transparent pixel every cover shows
  std::vector<std::unique_ptr<Sheet>> covers_;
};

}  // namespace waylandbackend
