// The Wayland backend of the window framework: the toy as a Wayland client of its own, on
// libwayland-client and wayland-protocols, with no SDL video (SDL's audio alone plays, through
// platform/sound).
//
//   WaylandConnection  the display, the registry and its globals, the outputs, reading events
//   WaylandWindow      the surface and its xdg_toplevel: full screen where the compositor puts it
//   WaylandPainter     the scene on shared memory (SceneModel, ShmBuffers), paced by frames
//   WaylandSeat        keyboard (XkbKeyboard, KeyRepeat) and pointer (locked, HeldPointer)
//   WaylandInstance    one toy per desktop session
//   OutputChoice       the play screen: the output the compositor put the window on, its scale
//
// The framework's screen is the output the window is on, in physical pixels, and the window
// covers it from the screen's (0, 0): window and screen coordinates are the same. After each
// batch of events the backend works out the play screen (the framework hears ScreenChanged when
// it moved or changed) and what the pointer should be: locked exactly while a confinement is asked
// for and the window shows.
#pragma once

#include <deque>
#include <memory>
#include <optional>

#include "platform/posix/FirstFrameTrace.h"
#include "platform/posix/SoundService.h"
#include "platform/wayland/OutputChoice.h"
#include "vcl/Platform.h"

namespace waylandbackend {

class WaylandConnection;
class WaylandInstance;
class OutputCovers;
class WaylandPainter;
class WaylandSeat;
class WaylandWindow;

class WaylandPlatform final : public vcl::Platform {
 public:
  explicit WaylandPlatform(std::unique_ptr<WaylandConnection> connection);
  ~WaylandPlatform() override;

  vcl::TPoint ScreenSize() override;
  void OpenWindow(const vcl::WindowDescription& description) override;
  void SetWindowBounds(const vcl::TRect& bounds) override;
  void ShowWindow(bool visible) override;
  bool NextEvent(vcl::Event& event, bool wait) override;
  vcl::FrameBuffer BeginFrame() override;
  void PaintFrame(std::span<const vcl::SolidArea> solid, std::span<const vcl::TRect> composed,
                  std::span<const vcl::PictureArea> pictures) override;
  int KeepPicture(std::int32_t width, std::int32_t height, std::span<const vcl::Pixel> pixels,
                  std::span<const std::uint8_t> opaque) override;
  void SetPointerVisible(bool visible) override;
  bool ConfinePointer(const vcl::TRect* area) override;
  void WarpPointer(vcl::TPoint screenPosition) override;
  vcl::TPoint PointerPosition() override;
  bool ClaimSingleInstance() override;
  void Pause(std::uint32_t milliseconds) override;

 private:
  // Reads what came (waiting up to `timeoutMs`, -1: until something does), then works out the
  // screen and the pointer.
  void Pump(int timeoutMs);
  void FollowScreen();
  void ApplyGeometry();
  void HoldPointer();

  std::unique_ptr<WaylandConnection> connection_;
  std::unique_ptr<sound::SoundService> sound_;
  std::unique_ptr<WaylandInstance> instance_;
  std::unique_ptr<WaylandWindow> window_;
  std::unique_ptr<WaylandPainter> painter_;
  std::unique_ptr<WaylandSeat> seat_;
  std::unique_ptr<OutputCovers> covers_;
  std::deque<vcl::Event> pending_;
  PlayScreen screen_;
  std::optional<PlayScreen> reported_;  // what the framework last heard, from the window on
  vcl::TRect bounds_;                   // the window as the framework placed it
  bool fullScreen_ = false;
  bool visible_ = false;
  bool shownOnce_ = false;
  bool frameShown_ = false;  // a frame of the window's, since it was last shown, is on screen
  std::optional<vcl::TRect> confinement_;
  int closeFd_ = -1;
  posixtrace::FirstFrameTrace firstFrame_;
};

}  // namespace waylandbackend
