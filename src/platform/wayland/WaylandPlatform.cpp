#include "platform/wayland/WaylandPlatform.h"

#include <SDL_hints.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/sound/SdlSoundService.h"
#include "platform/wayland/CloseSignals.h"
#include "platform/wayland/OutputCovers.h"
#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandInstance.h"
#include "platform/wayland/WaylandPainter.h"
#include "platform/wayland/WaylandSeat.h"
#include "platform/wayland/WaylandWindow.h"

namespace waylandbackend {

WaylandPlatform::WaylandPlatform(std::unique_ptr<WaylandConnection> connection)
    : connection_(std::move(connection)) {
  // SDL plays the sound and nothing else: SIGTERM and SIGINT are ours (CloseSignals), not turned
  // into an SDL event nobody reads.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The sound device is opened and the sounds decoded on a thread of their own while the window
  // comes up; the cat's voice first, so that it is ready by the first showing.
  sound_ = std::make_unique<soundoutput::SdlSoundService>();
  sound::SetActiveSoundService(sound_.get());
  FollowScreen();
}

WaylandPlatform::~WaylandPlatform() {
  sound::SetActiveSoundService(nullptr);
  sound_.reset();
  // What lives on the window's surface goes before it: the pictures, the pointer lock (which may
  // be on a cover).
  painter_.reset();
  seat_.reset();
  covers_.reset();
  window_.reset();
  instance_.reset();
  connection_.reset();
}

vcl::TPoint WaylandPlatform::ScreenSize() {
  return screen_.Size;
}

bool WaylandPlatform::ClaimSingleInstance() {
  instance_ = WaylandInstance::Claim(*connection_);
  return instance_ != nullptr;
}

void WaylandPlatform::OpenWindow(const vcl::WindowDescription& description) {
  WaylandWindow::Listener listener;
  listener.Close = [this] {
    vcl::Event e;
    e.Kind = vcl::EventKind::CloseRequest;
    pending_.push_back(e);
  };
  listener.FrameDone = [this] {
    if (visible_) frameShown_ = true;
    if (painter_) painter_->FrameDone();
  };
  window_ = std::make_unique<WaylandWindow>(*connection_, std::move(listener));
  painter_ = std::make_unique<WaylandPainter>(*connection_, *window_);
  seat_ = std::make_unique<WaylandSeat>(*connection_, window_->Surface(), pending_);
  covers_ = std::make_unique<OutputCovers>(*connection_, [this] {
    vcl::Event e;
    e.Kind = vcl::EventKind::CloseRequest;
    pending_.push_back(e);
  });
  closeFd_ = TakeCloseRoadOnTerminationSignals();
  reported_ = screen_;
  bounds_ = description.Bounds;
  fullScreen_ = description.Maximized;
  window_->SetFullScreen(fullScreen_);
  ApplyGeometry();
}

void WaylandPlatform::SetWindowBounds(const vcl::TRect& bounds) {
  bounds_ = bounds;
  // The framework makes a maximized window's bounds the screen's: that is the full-screen state.
  fullScreen_ = bounds == vcl::TRect{0, 0, screen_.Size.X, screen_.Size.Y};
  if (!window_) return;
  window_->SetFullScreen(fullScreen_);
  ApplyGeometry();
}

void WaylandPlatform::ApplyGeometry() {
  if (!painter_) return;
  const Scale scale = screen_.SurfaceScale;
  const vcl::TPoint physical{bounds_.Width(), bounds_.Height()};
  // Full screen, the window is the size the compositor configured; else its own, at the scale.
  const vcl::TPoint configured = window_->Configured();
  const vcl::TPoint logical =
      fullScreen_ && configured.X > 0 && configured.Y > 0
          ? configured
          : vcl::TPoint{ToLogical(physical.X, scale), ToLogical(physical.Y, scale)};
  painter_->SetGeometry(physical, logical, scale);
  seat_->SetScale(scale);
  painter_->Update();
}

void WaylandPlatform::ShowWindow(bool visible) {
  if (!window_) return;
  visible_ = visible;
  if (!visible) {
    frameShown_ = false;
    painter_->SetShown(false);
    window_->Hide();
    HoldPointer();
    return;
  }
  if (!shownOnce_) {
    // The cat shows with its voice: hold the first showing until the voice plays (a PipeWire
    // stream takes about 80 ms after the window is ready, the graph's two long cycles before it
    // takes the stream's); a missing or hung server delays the first frame by this, no more.
    shownOnce_ = true;
    sound_->WaitUntilReady(std::chrono::milliseconds(200));
  }
  window_->PrepareToShow();
  FollowScreen();
  painter_->SetShown(true);
  ApplyGeometry();
}

void WaylandPlatform::FollowScreen() {
  const std::vector<OutputFacts> outputs = connection_->OutputFactsNow();
  WindowFacts facts;
  if (window_) {
    facts.Entered = window_->Entered();
    facts.Configured = window_->Configured();
    facts.FullScreen = window_->ConfiguredFullScreen();
    facts.Fractional120 = window_->Fractional120();
  }
  if (const std::optional<PlayScreen> now = ChoosePlayScreen(outputs, facts)) screen_ = *now;
  if (reported_ && !(*reported_ == screen_)) {
    // The framework covers the new screen; the confinement stays on its (0, 0) corner, which is
    // the window's.
    reported_ = screen_;
    vcl::Event e;
    e.Kind = vcl::EventKind::ScreenChanged;
    pending_.push_back(e);
  }
}

void WaylandPlatform::HoldPointer() {
  if (!seat_) return;
  // One rule: locked exactly while a confinement is asked for and the window shows.
  const bool hold = confinement_.has_value() && visible_ && window_->Mapped();
  // The compositor's pointer on another output than the play window's, while the toy has the
  // focus, is held through a cover there (OutputCovers). Only once the window's first frame is on
  // screen: by then a pointer over the window has entered it (and sway has brought its pointer
  // into the lock), so a pointer that has not is elsewhere. The covers go once the pointer is
  // over the window, where the lock is the window's own, and while the focus is elsewhere, where
  // the other outputs are the desktop's.
  wl_surface* const on = seat_->PointerSurface();
  std::vector<std::uint32_t> others;
  if (hold && frameShown_ && seat_->Focused() && on != window_->Surface()) {
    for (const OutputFacts& o : connection_->OutputFactsNow())
      if (o.Id != screen_.Output) others.push_back(o.Id);
  }
  // The lock moves before a cover under it goes.
  const std::optional<std::uint32_t> under = covers_->OutputOf(on);
  const bool stays = under && std::find(others.begin(), others.end(), *under) != others.end();
  seat_->Hold(hold, screen_.Output, stays ? on : window_->Surface());
  covers_->Cover(others);
  if (on && on != window_->Surface() && !covers_->Owns(on)) seat_->Forget(on);
}

void WaylandPlatform::Pump(int timeoutMs) {
  if (seat_) {
    if (const std::optional<std::uint64_t> due = seat_->NextRepeatMs()) {
      const std::uint64_t now = NowMs();
      const int wait = *due > now ? static_cast<int>(*due - now) : 0;
      if (timeoutMs < 0 || wait < timeoutMs) timeoutMs = wait;
    }
  }
  pollfd extra[2] = {{closeFd_, POLLIN, 0}, {instance_ ? instance_->WakeFd() : -1, POLLIN, 0}};
  connection_->Wait(timeoutMs, extra);
  if (extra[0].revents && TakeCloseRequest()) {
    vcl::Event e;
    e.Kind = vcl::EventKind::CloseRequest;
    pending_.push_back(e);
  }
  if (extra[1].revents && instance_)
    instance_->AnswerWaiting(window_ && window_->Mapped() ? window_->Surface() : nullptr);
  if (seat_) seat_->TakeRepeats(NowMs());
  const bool outputs = connection_->TakeOutputChange();
  const bool windowChanged = window_ && window_->TakeChange();
  if (outputs || windowChanged) {
    FollowScreen();
    ApplyGeometry();
  }
  HoldPointer();
}

bool WaylandPlatform::NextEvent(vcl::Event& event, bool wait) {
  if (pending_.empty()) Pump(0);
  while (pending_.empty()) {
    if (!wait) return false;
    Pump(-1);
  }
  event = pending_.front();
  pending_.pop_front();
  return true;
}

void WaylandPlatform::Pause(std::uint32_t milliseconds) {
  // The compositor is still answered meanwhile (its pings, the frames); what the user does waits
  // in the queue, as a window system's events do while a program sleeps.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    Pump(static_cast<int>(left.count()));
  }
}

vcl::FrameBuffer WaylandPlatform::BeginFrame() {
  return painter_ ? painter_->BeginFrame() : vcl::FrameBuffer{};
}

int WaylandPlatform::KeepPicture(std::int32_t width, std::int32_t height,
                                 std::span<const vcl::Pixel> pixels,
                                 std::span<const std::uint8_t> opaque) {
  return painter_ ? painter_->KeepPicture(width, height, pixels, opaque) : -1;
}

void WaylandPlatform::PaintFrame(std::span<const vcl::SolidArea> solid,
                                 std::span<const vcl::TRect> composed,
                                 std::span<const vcl::PictureArea> pictures) {
  if (!painter_ || (solid.empty() && composed.empty() && pictures.empty())) return;
  painter_->PaintFrame(solid, composed, pictures);
  // The first frame makes the window show: the pointer lock can be taken on it now.
  HoldPointer();
  firstFrame_.Presented(visible_);
}

void WaylandPlatform::SetPointerVisible(bool visible) {
  if (seat_) seat_->SetPointerVisible(visible);
}

bool WaylandPlatform::ConfinePointer(const vcl::TRect* area) {
  confinement_.reset();
  if (area) confinement_ = *area;
  if (!seat_) return true;
  seat_->Confine(confinement_);
  HoldPointer();
  return true;
}

void WaylandPlatform::WarpPointer(vcl::TPoint p) {
  if (seat_) seat_->Warp(p);
}

vcl::TPoint WaylandPlatform::PointerPosition() {
  return seat_ ? seat_->PointerPosition() : vcl::TPoint{};
}

}  // namespace waylandbackend
