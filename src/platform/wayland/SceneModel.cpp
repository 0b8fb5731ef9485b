/*
 * Turns one frame of the framework into changes to the kept scene. All solid and picture areas
 * must share one colour, each placed picture is checked against a working copy of the kept
 * pictures, and a shown picture that the frame paints over without placing it is hidden. Apply
 * changes only copies until every check has passed, then commits the colour and the pictures
 * together, so a refused frame leaves the model as it was. AddPicture only grows the list whose
 * indices the frames name.
 */
#include "platform/wayland/SceneModel.h"

#include <algorithm>

namespace waylandbackend {
namespace {

vcl::TRect Bounds(const ScenePicture& p) {
  return {p.Origin.X, p.Origin.Y, p.Origin.X + p.Width, p.Origin.Y + p.Height};
}

// Widened to 64 bits before multiplying, so a large rectangle cannot overflow a 32-bit product.
std::int64_t AreaOf(const vcl::TRect& r) {
  return r.IsEmpty() ? 0 : std::int64_t{r.Width()} * r.Height();
}

}  // namespace

int SceneModel::AddPicture(std::int32_t width, std::int32_t height) {
  ScenePicture p;
  p.Width = width;
  p.Height = height;
  pictures_.push_back(p);
  return static_cast<int>(pictures_.size()) - 1;
}

std::optional<SceneChange> SceneModel::Apply(std::span<const vcl::SolidArea> solid,
                                             std::span<const vcl::TRect> composed,
                                             std::span<const vcl::PictureArea> pictures,
                                             vcl::TPoint windowSize) {
  // A composed area has no place in this scene, so the frame is refused before anything is looked
  // at.
  if (!composed.empty()) return std::nullopt;
  const vcl::TRect window{0, 0, windowSize.X, windowSize.Y};

  std::optional<vcl::Pixel> color;
  std::int64_t covered = 0;
  // The first area fixes the colour and every later one must match it. `covered` sums each area
  // clipped to the window: two 100x50 halves of a 100x100 window give 10000.
  const auto take = [&](const vcl::TRect& area, vcl::Pixel c) {
    if (color && *color != c) return false;
    color = c;
    covered += AreaOf(vcl::Intersect(area, window));
    return true;
  };
  for (const vcl::SolidArea& s : solid)
    if (!take(s.Area, s.Color)) return std::nullopt;

  // A copy, so that a refusal further down leaves pictures_ untouched.
  std::vector<ScenePicture> next = pictures_;
  std::vector<bool> placed(next.size(), false);
  for (const vcl::PictureArea& p : pictures) {
    const int n = p.Layer.Picture;
    if (n < 0 || n >= static_cast<int>(next.size())) return std::nullopt;
    if (!take(p.Area, p.Ground)) return std::nullopt;
    ScenePicture shown = next[n];
    shown.Shown = true;
    shown.Origin = p.Layer.Origin;
    shown.Transparent = p.Layer.Transparent;
    // A picture placed twice is accepted only if both placements are equal.
    if (placed[n] && !(shown == next[n])) return std::nullopt;
    next[n] = shown;
    placed[n] = true;
  }
  // The areas never overlap, so what they cover adds up: a new colour has to reach every pixel.
  const bool newColor = color && (!hasColor_ || *color != color_);
  // For example, a new colour over 5000 of a 100x100 window's 10000 pixels is refused.
  if (newColor && covered < AreaOf(window)) return std::nullopt;

  // A shown picture that this frame paints over without placing it has gone.
  for (std::size_t n = 0; n < next.size(); ++n) {
    if (placed[n] || !next[n].Shown) continue;
    const vcl::TRect old = vcl::Intersect(Bounds(next[n]), window);
    const auto overlaps = [&](const vcl::TRect& a) { return !vcl::Intersect(a, old).IsEmpty(); };
    const bool paintedOver =
        std::any_of(solid.begin(), solid.end(),
                    [&](const vcl::SolidArea& s) { return overlaps(s.Area); }) ||
        std::any_of(pictures.begin(), pictures.end(),
                    [&](const vcl::PictureArea& p) { return overlaps(p.Area); });
    if (paintedOver) next[n].Shown = false;
  }

  SceneChange change;
  change.Color = newColor;
  for (std::size_t n = 0; n < next.size(); ++n)
    if (!(next[n] == pictures_[n])) change.Pictures.push_back(static_cast<int>(n));
  // Committed only here, after every refusal is behind.
  if (newColor) {
    hasColor_ = true;
    color_ = *color;
  }
  pictures_ = std::move(next);
  return change;
}

}  // namespace waylandbackend
