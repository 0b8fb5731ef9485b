// A visible element of a form: bounds relative to the form's client area, visibility, pointer
// shape and mouse handlers. Changing bounds or visibility marks the affected areas for redrawing.
#pragma once

#include <optional>

#include "vcl/Component.h"
#include "vcl/Platform.h"
#include "vcl/Types.h"

namespace vcl {

class TForm;

class TControl : public TComponent {
 public:
  TControl(TComponent* owner, TForm* parent) : TComponent(owner), parent_(parent) {}

  int Left() const { return bounds_.Left; }
  int Top() const { return bounds_.Top; }
  int Width() const { return bounds_.Width(); }
  int Height() const { return bounds_.Height(); }
  bool Visible() const { return visible_; }
  TCursor Cursor() const { return cursor_; }
  TRect BoundsRect() const { return bounds_; }
  TForm* Parent() const { return parent_; }

  void SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
  void SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
  void SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
  void SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }
  virtual void SetBounds(int left, int top, int width, int height);
  virtual void SetVisible(bool visible);
  virtual void SetCursor(TCursor cursor) { cursor_ = cursor; }

  // Draws the part of the control inside `clip` (client coordinates) into the frame.
  virtual void Paint(const FrameBuffer& /*frame*/, const TRect& /*clip*/) {}
  // What the control shows as one picture that `platform` keeps and draws itself, in place of
  // Paint; nothing when the control draws otherwise or the platform keeps no pictures.
  virtual std::optional<PictureLayer> KeptLayer(Platform& /*platform*/) { return std::nullopt; }

  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;

 protected:
  TRect bounds_{};
  bool visible_ = true;
  TCursor cursor_ = crDefault;

 private:
  TForm* parent_;
};

}  // namespace vcl
