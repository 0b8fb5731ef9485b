/*
 * Keeps a picture control's bitmap, size and transparency in step with its form. Each change to
 * what shows asks the parent to repaint the control's rectangle. KeptLayer hands the bitmap to the
 * platform once per platform, and asks again only after SetPicture clears that record.
 */
#include "vcl/Image.h"

#include "vcl/Form.h"

namespace vcl {

void TImage::SetAutoSize(bool autoSize) {
  autoSize_ = autoSize;
  FitToPicture();
}

void TImage::SetTransparent(bool transparent) {
  if (transparent == transparent_) return;
  transparent_ = transparent;
  if (visible_ && Parent()) Parent()->InvalidateRect(bounds_);
}

void TImage::SetPicture(std::unique_ptr<TBitmap> picture) {
  picture_ = std::move(picture);
  // Clearing keptBy_ makes the next KeptLayer hand the new bitmap to the platform.
  keptBy_ = nullptr;
  if (visible_ && Parent()) Parent()->InvalidateRect(bounds_);
  FitToPicture();
}

void TImage::FitToPicture() {
  if (autoSize_ && picture_) SetBounds(Left(), Top(), picture_->Width(), picture_->Height());
}

void TImage::Paint(const FrameBuffer& frame, const TRect& clip) {
  // The picture is drawn unscaled from the control's corner; the control's rectangle clips it.
  if (picture_) picture_->Draw(frame, Left(), Top(), Intersect(clip, bounds_), transparent_);
}

std::optional<PictureLayer> TImage::KeptLayer(Platform& platform) {
  if (!picture_) return std::nullopt;
  if (keptBy_ != &platform) {
    keptBy_ = &platform;
    keptAs_ = platform.KeepPicture(picture_->Width(), picture_->Height(), picture_->Pixels(),
                                   picture_->OpaqueMask());
  }
  // A platform that keeps no pictures answered -1; it is not asked again until the picture
  // changes.
  if (keptAs_ < 0) return std::nullopt;
  return PictureLayer{keptAs_, {Left(), Top()}, transparent_};
}

}  // namespace vcl
