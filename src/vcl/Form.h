// A top-level window: its properties, its child controls, the dispatch of key and mouse events to
// its handlers, and the double-buffered painting of its client area.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/Control.h"
#include "vcl/Events.h"
#include "vcl/Published.h"

namespace media {
struct ObjectDescription;
}

namespace vcl {

class TImage;

class TForm : public TControl {
 public:
  explicit TForm(TComponent* owner);
  ~TForm() override;

  // Properties. Width and Height are the window's outer size, the same as its client size
  // since the window has no border.
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle style) { borderStyle_ = style; }
  bool KeyPreview() const { return keyPreview_; }
  void SetKeyPreview(bool on) { keyPreview_ = on; }
  TWindowState WindowState() const { return windowState_; }
  void SetWindowState(TWindowState state);
  // Painting is always double-buffered, each frame handed to the window system in one piece; the
  // property is kept as the window description and the toy set it.
  bool DoubleBuffered() const { return doubleBuffered_; }
  void SetDoubleBuffered(bool on) { doubleBuffered_ = on; }
  int ClientWidth() const { return Width(); }
  int ClientHeight() const { return Height(); }
  void SetClientWidth(int width) { SetWidth(width); }
  void SetClientHeight(int height) { SetHeight(height); }
  TRect ClientRect() const { return {0, 0, Width(), Height()}; }
  TPoint ClientToScreen(TPoint point) const { return {point.X + Left(), point.Y + Top()}; }
  // The bounds the window returns to in the normal state.
  TRect NormalBounds() const { return normalBounds_; }

  void SetBounds(int left, int top, int width, int height) override;
  void SetVisible(bool visible) override;
  void SetCursor(TCursor cursor) override;

  const std::vector<TControl*>& Controls() const { return controls_; }

  TNotifyEvent OnCreate;
  TNotifyEvent OnActivate;
  TCloseEvent OnClose;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;

  // Asks the form to close, as the window system does: OnClose is offered caHide, and any action
  // but caNone left by the handler ends the application when this is the main form.
  void Close();

  // --- used by the framework ---
  // Runs OnCreate: called once the whole object has been built.
  void AfterConstruction();
  // Makes this the application's active form; OnActivate fires the first time only.
  void Activate();
  void HandleEvent(const Event& event);
  void InvalidateRect(const TRect& area);
  void Invalidate() { InvalidateRect(ClientRect()); }
  // Repaints every marked area in one frame: plans which parts the window system paints in one
  // colour or from a picture it keeps, composes the rest into the backend's buffer, and hands the
  // whole frame over.
  void PaintPending();
  bool HandleAllocated() const { return handleAllocated_; }
  TControl* MouseCapture() const { return capture_; }

  // Builds a child control of the registered class `className`; nullptr for an unknown class.
  TControl* CreateChild(std::string_view className);

 protected:
  // Called once the window's size has changed, after the window has it; a form class overrides
  // it to rearrange what it holds.
  virtual void Resize() {}

  // Builds the form from the stored description `resourceName`: its properties, its child controls
  // and its handler bindings by name, then brings the window-system window into being.
  void InitInheritedComponent(std::string_view resourceName, const PublishedTable& published);
  void InitInheritedComponent(const media::ObjectDescription& description,
                              const PublishedTable& published);

 private:
  void CreateHandle();
  void ApplyWindowBounds();
  void FollowScreen();
  void DispatchKeyDown(const Event& event);
  void DispatchKeyPress(const Event& event);
  void DispatchMouse(const Event& event);
  TControl* ControlAt(TPoint point) const;

  // One frame's parts, as Platform::PaintFrame takes them.
  struct FrameParts {
    std::vector<SolidArea> Solid;
    std::vector<TRect> Composed;
    std::vector<PictureArea> Kept;
  };
  // Takes the marked areas, clipped to the frame, and sorts their parts into the frame's.
  FrameParts PlanPaint(Platform& platform, const TRect& frameBounds);
  // Draws the window's colour and the controls into `areas` of the buffer.
  void Compose(const FrameBuffer& frame, std::span<const TRect> areas);

  TColor color_ = 0x00F0F0F0;  // the system's face colour, until the description says
  TBorderStyle borderStyle_ = bsSizeable;
  bool keyPreview_ = false;
  TWindowState windowState_ = wsNormal;
  bool doubleBuffered_ = false;
  TRect normalBounds_{};
  bool handleAllocated_ = false;
  bool tabSwallowed_ = false;
  TControl* capture_ = nullptr;
  std::vector<TControl*> controls_;
  std::vector<TRect> dirty_;  // the marked areas (MarkArea)
};

}  // namespace vcl
