// The picture control: shows a bitmap at its place on the form, optionally with the bitmap's
// transparent colour left out.
#pragma once

#include <memory>

#include "vcl/Bitmap.h"
#include "vcl/Control.h"

namespace vcl {

class TImage : public TControl {
 public:
  TImage(TComponent* owner, TForm* parent) : TControl(owner, parent) {}

  bool AutoSize() const { return autoSize_; }
  bool Transparent() const { return transparent_; }
  const TBitmap* Picture() const { return picture_.get(); }

  void SetAutoSize(bool autoSize);
  void SetTransparent(bool transparent);
  void SetPicture(std::unique_ptr<TBitmap> picture);

  void Paint(const FrameBuffer& frame, const TRect& clip) override;
  std::optional<PictureLayer> KeptLayer(Platform& platform) override;

 private:
  void FitToPicture();

  std::unique_ptr<TBitmap> picture_;
  bool autoSize_ = false;
  bool transparent_ = false;
  // The picture as the platform keeps it: its number there (-1: it keeps none), and which
  // platform was asked (none yet, or the picture changed since).
  int keptAs_ = -1;
  const Platform* keptBy_ = nullptr;
};

}  // namespace vcl
