// Which output the toy plays on, and at which scale: worked out from what the compositor said,
// with no connection (the backend hands it over after each batch of events).
//
// The play output is the one the compositor put the window on: the output the surface entered
// last and has not left. Until the surface has entered one, it is the output whose logical size is
// the one the compositor configured the full-screen window to, else the first. The scale: the
// compositor's preferred fractional scale where it tells one; else, for a full-screen window, the
// output's physical size over the configured size (sway 1.7 tells clients scale 2 on an output of
// scale 1.5, which it then draws at 1.5: buffers made at 2 would be shrunk and blurred); else the
// output's integer scale.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/wayland/SurfaceScale.h"
#include "vcl/Types.h"

namespace waylandbackend {

struct OutputFacts {
  std::uint32_t Id = 0;           // the global's name
  vcl::TPoint Physical;           // the current mode, turned as the output is
  std::int32_t IntegerScale = 1;  // wl_output.scale
  vcl::TPoint Logical;            // xdg_output's logical size; zero where not told
};

struct WindowFacts {
  std::span<const std::uint32_t> Entered;  // outputs the surface is on, the latest last
  vcl::TPoint Configured;                  // the last configure's size; zero for "yours to pick"
  bool FullScreen = false;                 // the configure said so
  std::uint32_t Fractional120 = 0;         // wp_fractional_scale_v1; zero where not told
};

struct PlayScreen {
  std::uint32_t Output = 0;
  vcl::TPoint Size;  // physical pixels
  Scale SurfaceScale;
  friend bool operator==(const PlayScreen&, const PlayScreen&) = default;
};

// Nothing when there is no output at all.
std::optional<PlayScreen> ChoosePlayScreen(std::span<const OutputFacts> outputs,
                                           const WindowFacts& window);

}  // namespace waylandbackend
