/*
 * Picks the play output from the surface's entered outputs, latest first. Failing that, it matches
 * a full-screen configure against logical sizes, and failing that it takes the first output. The
 * scale comes from the window facts and the chosen output.
 */
#include "platform/wayland/OutputChoice.h"

#include <algorithm>

namespace waylandbackend {
namespace {

vcl::TPoint LogicalSize(const OutputFacts& o) {
  if (o.Logical.X > 0 && o.Logical.Y > 0) return o.Logical;
  // Without a logical size, it is the physical size over the integer scale. For example, 3840x2160
  // at scale 2 gives 1920x1080, and a scale of zero or less counts as 1.
  const std::int32_t s = o.IntegerScale > 0 ? o.IntegerScale : 1;
  return {o.Physical.X / s, o.Physical.Y / s};
}

}  // namespace

std::optional<PlayScreen> ChoosePlayScreen(std::span<const OutputFacts> outputs,
                                           const WindowFacts& window) {
  if (outputs.empty()) return std::nullopt;
  const OutputFacts* chosen = nullptr;
  for (auto it = window.Entered.rbegin(); it != window.Entered.rend() && !chosen; ++it)
    for (const OutputFacts& o : outputs)
      if (o.Id == *it) chosen = &o;
  const bool sized = window.Configured.X > 0 && window.Configured.Y > 0;
  if (!chosen && sized && window.FullScreen)
    for (const OutputFacts& o : outputs)
      if (!chosen && LogicalSize(o) == window.Configured) chosen = &o;
  if (!chosen) chosen = &outputs.front();

  PlayScreen screen;
  screen.Output = chosen->Id;
  screen.Size = chosen->Physical;
  // The middle case needs a full-screen configure with the output's aspect ratio, compared as
  // 64-bit cross products. For example, 2880x1800 configured at 1920x1200 passes because 2880*1200
  // = 1800*1920, which gives a scale of 2880/1920.
  if (window.Fractional120 > 0) {
    screen.SurfaceScale = FromFractional(window.Fractional120);
  } else if (sized && window.FullScreen &&
             std::int64_t{chosen->Physical.X} * window.Configured.Y ==
                 std::int64_t{chosen->Physical.Y} * window.Configured.X) {
    // Full screen, the window is the output: its size in both kinds of pixel gives the scale.
    screen.SurfaceScale = MakeScale(chosen->Physical.X, window.Configured.X);
  } else {
    screen.SurfaceScale = MakeScale(std::max(chosen->IntegerScale, 1), 1);
  }
  return screen;
}

}  // namespace waylandbackend
