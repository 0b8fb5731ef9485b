// The SDL2 backend of the window framework: one borderless window whose surface the framework
// composes into, SDL's events translated into the framework's, and the pointer calls.
#pragma once

#include <SDL.h>

#include <array>
#include <bitset>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sdl/KeyboardFocus.h"
#include "platform/sdl/PointerConfinement.h"
#include "platform/sdl/SingleInstance.h"
#include "platform/sdl/XFullScreen.h"
#include "platform/sdl/XMonitors.h"
#include "platform/sdl/XServerPaint.h"
#include "vcl/Platform.h"

struct _XDisplay;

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
  void ConfinePointer(const vcl::TRect* area) override;
  void WarpPointer(vcl::TPoint screenPosition) override;
  vcl::TPoint PointerPosition() override;
  void SetIcon(std::int32_t width, std::int32_t height,
               std::span<const std::uint32_t> pixels) override;
  bool ClaimSingleInstance() override;

 private:
  // Turns one SDL event into the framework's events, appended to pending_.
  void Translate(const SDL_Event& e);
  vcl::TShiftState MouseShiftState(std::uint32_t sdlButtons) const;
  void ApplyConfinement();
  // Takes the primary monitor as it now is; queues ScreenChanged when it changed.
  void FollowScreen();
  void ReassertConfinement();
  vcl::TRect ConfinementOnRoot() const;
  // Whether a motion report shows the pointer outside a confinement the X server should hold.
  bool Escaped(int windowX, int windowY) const;
  // Screen coordinates of the framework are relative to the monitor taken for the screen.
  vcl::TRect ToRoot(const vcl::TRect& r) const;

  SDL_Window* window_ = nullptr;
  std::deque<vcl::Event> pending_;
  // Set by a key-down whose character SDL reports as the text input right after it.
  bool textFollows_ = false;
  // On X the characters come from the X key press that SDL reports just before its key-down.
  bool ownKeyText_ = false;
  std::optional<std::string> keyText_;
  std::bitset<256> unnamedHeld_;  // X keycodes of held keys SDL has no name for
  std::uint32_t buttonsHeld_ = 0;                            // SDL_BUTTON masks
  std::array<vcl::Word, SDL_NUM_SCANCODES> keyDownCodes_{};  // the code of each key's last press
  // Frames go through a buffer of our own only when the window surface is not 0x00RRGGBB.
  std::vector<vcl::Pixel> shadow_;
  // Solid areas and kept pictures are painted by the X server; without it (no X, or a
  // colour-mapped screen) solid areas are composed into the surface like the rest, and no
  // picture is kept.
  std::unique_ptr<XServerPaint> serverPaint_;
  std::vector<SDL_Rect> rects_;
  bool hasConfinement_ = false;
  vcl::TRect confinement_{};
  std::unique_ptr<PointerConfinement> grab_;
  std::optional<XMonitor> monitor_;  // on X11: the primary monitor, the framework's screen
  std::unique_ptr<XFullScreen> fullScreen_;
  bool wantsFullScreen_ = false;  // the window covers the whole screen
  bool screenMoved_ = false;      // the screen changed since the window was last placed
  _XDisplay* xDisplay_ = nullptr;  // SDL's connection, on X11
  std::unique_ptr<KeyboardFocus> focus_;
  std::unique_ptr<SingleInstance> instance_;
  bool visible_ = false;
  bool traceFirstFrame_ = false;
};

}  // namespace sdlbackend
