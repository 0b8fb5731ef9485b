// The SDL2 backend of the window framework, its core: one borderless window, SDL's events
// translated into the framework's, the icon. What depends on the display server behind SDL's
// video driver (the screen, full screen, painting, the pointer, one toy per display) is asked of
// the DisplaySession chosen at start.
#pragma once

#include <SDL.h>

#include <array>
#include <deque>
#include <memory>
#include <optional>

#include "platform/posix/FirstFrameTrace.h"
#include "platform/sdl/DisplaySession.h"
#include "platform/shared/MouseButtons.h"
#include "vcl/Platform.h"

namespace soundoutput {
class SdlSoundService;
}

namespace sdlbackend {

class SdlPlatform final : public vcl::Platform {
 public:
  // Starts SDL's video. Throws std::runtime_error("needs a display: ...") when there is no
  // display to open, unless the environment asks for SDL's headless drivers.
  SdlPlatform();
  ~SdlPlatform() override;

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
  void SetIcon(std::int32_t width, std::int32_t height,
               std::span<const std::uint32_t> pixels) override;
  bool ClaimSingleInstance() override;

 private:
  // Turns one SDL event into the framework's events, appended to pending_.
  void Translate(const SDL_Event& e);
  vcl::TShiftState MouseShiftState(std::uint32_t sdlButtons) const;
  // The framework's screen coordinates are relative to the session's screen; SDL's are global.
  vcl::TPoint Origin();
  vcl::TRect ToGlobal(const vcl::TRect& r);
  // The session's screen changed: the confinement moves onto it, and the framework hears of it.
  void FollowScreen();

  std::unique_ptr<DisplaySession> session_;
  // The window's place as the framework last set it, not yet handed to the session: applied
  // before the window is shown, painted or asked for events. A change made on the way out (the
  // return to the normal state right before the end) is never applied, so the window keeps its
  // size until it is gone.
  void PlaceWindow();

  std::unique_ptr<soundoutput::SdlSoundService> sound_;
  SDL_Window* window_ = nullptr;
  std::unique_ptr<FramePainter> painter_;  // from the window's opening on
  std::deque<vcl::Event> pending_;
  // Set by a key-down whose character SDL reports as the text input right after it.
  bool textFollows_ = false;
  sharedplatform::MouseButtons buttons_;
  std::array<vcl::Word, SDL_NUM_SCANCODES> keyDownCodes_{};  // the code of each key's last press
  bool visible_ = false;
  std::optional<vcl::TRect> confinement_;  // as the framework asked, on its screen
  std::optional<vcl::TRect> placement_;    // global, see PlaceWindow
  bool placementFullScreen_ = false;
  posixtrace::FirstFrameTrace firstFrame_;
  bool shownOnce_ = false;
};

}  // namespace sdlbackend
