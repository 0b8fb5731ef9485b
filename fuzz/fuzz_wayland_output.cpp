// Fuzzes what the compositor says of its outputs, of the play window and of the pointer, through
// the pure classes that take it in: the choice of the play screen and its scale (OutputChoice),
// the placing of pictures at that scale (SurfaceScale), the pointer held by relative motion
// (HeldPointer). wl_output modes and scales, xdg_output logical sizes, the outputs the surface
// entered, the configured size and state, wp_fractional_scale_v1's preferred scale,
// zwp_relative_pointer_v1 motion. The input: a window (configured width and height, 32 bits each;
// full screen, 8; fractional scale, 32; the count of entered outputs, 8, and their ids, 8 each),
// the count of outputs (8) and each output (id, 8; mode width and height, integer scale, logical
// width and height, 32 each), then motions (dx and dy as wl_fixed, 32 bits each).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "FuzzInput.h"
#include "platform/wayland/HeldPointer.h"
#include "platform/wayland/OutputChoice.h"
#include "platform/wayland/SurfaceScale.h"

using fuzzinput::Check;
using fuzzinput::Take;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in = fuzzinput::Bytes(data, size);
  waylandbackend::WindowFacts window;
  window.Configured.X = Take<std::int32_t>(in);
  window.Configured.Y = Take<std::int32_t>(in);
  window.FullScreen = Take<std::uint8_t>(in) & 1;
  window.Fractional120 = Take<std::uint32_t>(in);
  std::vector<std::uint32_t> entered(Take<std::uint8_t>(in) % 8);
  for (auto& id : entered) id = Take<std::uint8_t>(in);
  window.Entered = entered;
  std::vector<waylandbackend::OutputFacts> outputs(Take<std::uint8_t>(in) % 5);
  for (waylandbackend::OutputFacts& o : outputs) {
    o.Id = Take<std::uint8_t>(in);
    o.Physical.X = Take<std::int32_t>(in);
    o.Physical.Y = Take<std::int32_t>(in);
    o.IntegerScale = Take<std::int32_t>(in);
    o.Logical.X = Take<std::int32_t>(in);
    o.Logical.Y = Take<std::int32_t>(in);
  }
  const std::optional<waylandbackend::PlayScreen> screen =
      waylandbackend::ChoosePlayScreen(outputs, window);
  Check(screen.has_value() == !outputs.empty());
  if (!screen) return 0;
  const waylandbackend::Scale scale = screen->SurfaceScale;
  // Whatever was said, a scale both of whose parts are positive.
  Check(scale.Physical > 0 && scale.Logical > 0);
  // The toy's pictures, anywhere on a screen of up to 16384 pixels a side.
  const vcl::TPoint origin{static_cast<std::int32_t>(window.Fractional120 % 16384),
                           static_cast<std::int32_t>(window.Configured.X & 0x3FFF)};
  const waylandbackend::PicturePlacement place =
      waylandbackend::PlacePicture(origin, {100, 100}, scale);
  Check(place.Shift.X >= 0 && place.Shift.X < scale.Physical);
  Check(place.Shift.Y >= 0 && place.Shift.Y < scale.Physical);
  Check(place.BufferSize.X >= 100 && place.BufferSize.Y >= 100);
  Check(waylandbackend::ToLogical(1920, scale) >= 1);

  // The pointer held in the toy's 400 x 300 whatever motion comes, at whatever scale.
  waylandbackend::HeldPointer pointer;
  const vcl::TRect area{0, 0, 400, 300};
  pointer.Confine(area);
  while (in.size() >= 8) {
    const double dx = Take<std::int32_t>(in) / 256.0;  // wl_fixed_to_double
    const double dy = Take<std::int32_t>(in) / 256.0;
    pointer.MoveBy(dx, dy, scale);
    const vcl::TPoint at = pointer.Position();
    Check(at.X >= area.Left && at.X < area.Right && at.Y >= area.Top && at.Y < area.Bottom);
  }
  return 0;
}
