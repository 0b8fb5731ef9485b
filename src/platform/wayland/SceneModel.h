// What the play window shows on Wayland, kept as a scene rather than as pixels: one colour over
// the whole window and the kept pictures above it, each at its place or hidden. The
// compositor draws the colour from a tiny buffer and each picture from a buffer it keeps, so
// a frame that only changes the colour or moves a picture sends no pixels at all.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "vcl/Platform.h"
#include "vcl/Types.h"

namespace waylandbackend {

struct ScenePicture {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  bool Shown = false;
  vcl::TPoint Origin;  // window coordinates of the top-left corner
  bool Transparent = false;
  friend bool operator==(const ScenePicture&, const ScenePicture&) = default;
};

// Which parts of the scene a frame changed.
struct SceneChange {
  bool Color = false;
  std::vector<int> Pictures;  // numbers of the pictures shown, hidden, moved or redrawn otherwise
};

class SceneModel {
 public:
  // A picture the scene may show; returns its number.
  int AddPicture(std::int32_t width, std::int32_t height);

  // Takes one frame of the framework (see vcl::Platform::PaintFrame) on a window of `windowSize`.
  // Returns what changed, or nothing when the frame cannot be told as this scene, which is then
  // left as it was: composed areas, more than one colour, a new colour that leaves part of the
  // window in the old one, a picture in two places.
  std::optional<SceneChange> Apply(std::span<const vcl::SolidArea> solid,
                                   std::span<const vcl::TRect> composed,
                                   std::span<const vcl::PictureArea> pictures,
                                   vcl::TPoint windowSize);

  // Whether a colour was ever set: until then the window has shown nothing.
  bool HasColor() const { return hasColor_; }
  vcl::Pixel Color() const { return color_; }
  const std::vector<ScenePicture>& Pictures() const { return pictures_; }

 private:
  bool hasColor_ = false;
  vcl::Pixel color_ = 0;
  std::vector<ScenePicture> pictures_;
};

}  // namespace waylandbackend
