#include "vcl/Form.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

#include "media/FormDescription.h"
#include "media/IconImage.h"
#include "media/MediaError.h"
#include "media/Resources.h"
#include "vcl/Application.h"
#include "vcl/FormLoader.h"
#include "vcl/FramePlan.h"
#include "vcl/Image.h"
#include "vcl/Keys.h"
#include "vcl/Painter.h"

namespace vcl {

TForm::TForm(TComponent* owner) : TControl(owner, nullptr) {
  visible_ = false;
}

TForm::~TForm() {
  if (Application && Application->ActiveForm() == this) Application->SetActiveForm(nullptr);
}

void TForm::InitInheritedComponent(std::string_view resourceName, const PublishedTable& published) {
  const auto text = media::LookupResource(resourceName, media::ResourceType::FormDescription);
  if (!text) throw media::MediaError("no stored window description " + std::string(resourceName));
  InitInheritedComponent(media::ParseFormDescription(*text), published);
}

void TForm::InitInheritedComponent(const media::ObjectDescription& description,
                                   const PublishedTable& published) {
  LoadForm(*this, description, published);
  CreateHandle();
}

TControl* TForm::CreateChild(std::string_view className) {
  if (className != "TImage") return nullptr;
  TControl* control = Adopt(std::make_unique<TImage>(this, this));
  controls_.push_back(control);
  return control;
}

void TForm::CreateHandle() {
  // The window comes into being in its stored state: maximized means it covers the screen.
  if (windowState_ == wsMaximized) {
    const TPoint screen = ActivePlatform().ScreenSize();
    bounds_ = {0, 0, screen.X, screen.Y};
  }
  ActivePlatform().OpenWindow({bounds_, borderStyle_ == bsNone, windowState_ == wsMaximized});
  handleAllocated_ = true;
  if (const media::IconImage* icon = Application ? Application->Icon() : nullptr)
    ActivePlatform().SetIcon(icon->Width, icon->Height, icon->Pixels);
  if (visible_) ActivePlatform().ShowWindow(true);
}

void TForm::AfterConstruction() {
  if (OnCreate) OnCreate(this);
}

void TForm::ApplyWindowBounds() {
  if (handleAllocated_) ActivePlatform().SetWindowBounds(bounds_);
  // Areas marked under the old size may lie outside the new client area: redraw it whole.
  dirty_.clear();
  Invalidate();
}

void TForm::SetBounds(int left, int top, int width, int height) {
  const TRect next{left, top, left + width, top + height};
  // While maximized a size change acts on the live window only; the normal bounds stay for the
  // return to the normal state.
  if (windowState_ != wsMaximized) normalBounds_ = next;
  if (next == bounds_) return;
  const bool resized = next.Width() != Width() || next.Height() != Height();
  bounds_ = next;
  ApplyWindowBounds();
  if (resized) Resize();
}

void TForm::SetWindowState(TWindowState state) {
  if (state == windowState_) return;
  windowState_ = state;
  const TRect before = bounds_;
  if (state == wsMaximized) {
    const TPoint screen = ActivePlatform().ScreenSize();
    bounds_ = {0, 0, screen.X, screen.Y};
  } else {
    bounds_ = normalBounds_;
  }
  ApplyWindowBounds();
  if (before.Width() != Width() || before.Height() != Height()) Resize();
}

void TForm::FollowScreen() {
  // A maximized window covers the screen as it now is, wherever the screen went: its bounds go to
  // the backend even when the size stayed, since the screen may lie elsewhere (another primary
  // monitor of the same size), and the window system may have moved the window meanwhile.
  const TRect before = bounds_;
  if (windowState_ == wsMaximized) {
    const TPoint screen = ActivePlatform().ScreenSize();
    bounds_ = {0, 0, screen.X, screen.Y};
    ApplyWindowBounds();
  } else {
    // What the window showed may have been lost with the old screen.
    Invalidate();
  }
  if (before.Width() != Width() || before.Height() != Height()) Resize();
}

void TForm::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  if (handleAllocated_) ActivePlatform().ShowWindow(visible);
  if (visible) Invalidate();
}

void TForm::SetCursor(TCursor cursor) {
  cursor_ = cursor;
  ActivePlatform().SetPointerVisible(cursor != crNone);
}

void TForm::SetColor(TColor color) {
  color_ = color;
  Invalidate();
}

void TForm::Close() {
  TCloseAction action = caHide;
  if (OnClose) OnClose(this, action);
  if (action == caNone) return;
  if (Application && Application->MainForm() == this) {
    Application->Terminate();
  } else {
    SetVisible(false);
  }
}

void TForm::Activate() {
  // The form becomes the application's active form once; focus coming back from another program
  // finds it active already.
  if (Application && Application->ActiveForm() == this) return;
  if (Application) Application->SetActiveForm(this);
  if (OnActivate) OnActivate(this);
}

void TForm::HandleEvent(const Event& event) {
  switch (event.Kind) {
    case EventKind::KeyDown:
      DispatchKeyDown(event);
      break;
    case EventKind::KeyPress:
      DispatchKeyPress(event);
      break;
    case EventKind::KeyUp:
      if (OnKeyUp) {
        Word key = event.Key;
        OnKeyUp(this, key, event.Shift);
      }
      break;
    case EventKind::MouseDown:
    case EventKind::MouseUp:
    case EventKind::MouseMove:
      DispatchMouse(event);
      break;
    case EventKind::CloseRequest:
      Close();
      break;
    case EventKind::FocusGained:
      Activate();
      break;
    case EventKind::FocusLost:
      // A window that loses the focus loses the mouse capture with it.
      capture_ = nullptr;
      break;
    case EventKind::Expose:
      InvalidateRect(event.Area.IsEmpty() ? ClientRect() : event.Area);
      break;
    case EventKind::ScreenChanged:
      FollowScreen();
      break;
  }
}

void TForm::DispatchKeyDown(const Event& event) {
  // Tab and Shift+Tab move the focus between controls and reach no handler; with Ctrl or Alt
  // held they are ordinary keys.
  if (event.Key == VK_TAB && (event.Shift & (ssCtrl | ssAlt)) == 0) {
    tabSwallowed_ = true;
    return;
  }
  tabSwallowed_ = false;
  // The form holds no control that takes the keyboard, so with or without KeyPreview its own
  // handler is the one that sees the key.
  Word key = event.Key;
  if (OnKeyDown) OnKeyDown(this, key, event.Shift);
}

void TForm::DispatchKeyPress(const Event& event) {
  if (tabSwallowed_ && event.Char == '\t') {
    tabSwallowed_ = false;
    return;
  }
  char key = static_cast<char>(event.Char);
  if (OnKeyPress) OnKeyPress(this, key);
}

TControl* TForm::ControlAt(TPoint point) const {
  // The last created control lies on top. The whole rectangle of a visible control is sensitive,
  // its see-through pixels included.
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it)
    if ((*it)->Visible() && (*it)->BoundsRect().Contains(point)) return *it;
  return nullptr;
}

void TForm::DispatchMouse(const Event& event) {
  // While the left button pressed on a control is held, that control gets every mouse event,
  // wherever the pointer is and even once hidden. Where no child lies the form itself is that
  // control: a press on the bare window holds the events for the form.
  TControl* control = ControlAt({event.X, event.Y});
  TControl* target = capture_ ? capture_ : (control ? control : this);
  if (event.Kind == EventKind::MouseDown && event.Button == mbLeft) capture_ = target;
  if (event.Kind == EventKind::MouseUp && event.Button == mbLeft) capture_ = nullptr;
  // The form's own events carry client coordinates; a child's, its own.
  const int x = target == this ? event.X : event.X - target->Left();
  const int y = target == this ? event.Y : event.Y - target->Top();
  TShiftState shift = event.Shift;
  switch (event.Kind) {
    case EventKind::MouseDown:
      if (event.DoubleClick) shift |= ssDouble;
      if (target->OnMouseDown) target->OnMouseDown(target, event.Button, shift, x, y);
      break;
    case EventKind::MouseUp:
      if (target->OnMouseUp) target->OnMouseUp(target, event.Button, shift, x, y);
      break;
    default:
      if (target->OnMouseMove) target->OnMouseMove(target, shift, x, y);
      break;
  }
}

void TForm::InvalidateRect(const TRect& area) {
  MarkArea(dirty_, Intersect(area, ClientRect()));
}

namespace {

bool ShowsIn(const TControl* control, const TRect& area) {
  return control->Visible() && !Intersect(control->BoundsRect(), area).IsEmpty();
}

}  // namespace

void TForm::PaintPending() {
  if (dirty_.empty() || !handleAllocated_ || !visible_) return;
  Platform& platform = ActivePlatform();
  const FrameBuffer frame = platform.BeginFrame();
  const FrameParts parts = PlanPaint(platform, {0, 0, frame.Width, frame.Height});
  Compose(frame, parts.Composed);
  // The finished frame goes out in one piece.
  if (!(parts.Solid.empty() && parts.Composed.empty() && parts.Kept.empty()))
    platform.PaintFrame(parts.Solid, parts.Composed, parts.Kept);
}

TForm::FrameParts TForm::PlanPaint(Platform& platform, const TRect& frameBounds) {
  // The buffer follows the window; never draw or present past its edges.
  std::vector<TRect> areas;
  for (const TRect& area : dirty_)
    if (const TRect r = Intersect(area, frameBounds); !r.IsEmpty()) areas.push_back(r);
  dirty_.clear();
  // Only where a picture lies are pixels composed; the window system paints the rest in the
  // window's colour, and the buffer there is left untouched.
  std::vector<TRect> pictures;
  for (const TControl* control : controls_)
    if (control->Visible()) pictures.push_back(control->BoundsRect());
  const Pixel background = ColorToPixel(color_);
  FramePlan plan = PlanFrame(areas, pictures, background);
  FrameParts parts;
  parts.Solid = std::move(plan.Solid);
  // An area that shows one picture the window system keeps is painted by it from there; the
  // others are composed in the buffer.
  for (const TRect& area : plan.Composed) {
    TControl* shown = nullptr;
    int count = 0;
    for (TControl* control : controls_) {
      if (!ShowsIn(control, area)) continue;
      shown = control;
      ++count;
    }
    if (count == 1) {
      if (const std::optional<PictureLayer> layer = shown->KeptLayer(platform)) {
        parts.Kept.push_back({area, background, *layer});
        continue;
      }
    }
    parts.Composed.push_back(area);
  }
  return parts;
}

void TForm::Compose(const FrameBuffer& frame, std::span<const TRect> areas) {
  const Pixel background = ColorToPixel(color_);
  for (const TRect& area : areas) {
    FillRect(frame, area, background);
    for (TControl* control : controls_)
      if (ShowsIn(control, area)) control->Paint(frame, area);
  }
}

}  // namespace vcl
