// A backend without a window system, for tests: it keeps the composed frame in memory, records
// every call made to it in order, and hands out scripted events.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/SoundService.h"
#include "vcl/Platform.h"

namespace nullplatform {

class NullPlatform : public vcl::Platform {
 public:
  explicit NullPlatform(vcl::TPoint screen = {1024, 768});

  vcl::TPoint ScreenSize() override { return screen_; }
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
  vcl::TPoint PointerPosition() override { return pointer_; }
  void Pause(std::uint32_t milliseconds) override;
  void SetIcon(std::int32_t width, std::int32_t height,
               std::span<const std::uint32_t> pixels) override {
    iconSize_ = {width, height};
    icon_.assign(pixels.begin(), pixels.end());
  }

  // Scripting. The screen as it is from now on (a test then queues EventKind::ScreenChanged).
  void SetScreen(vcl::TPoint screen) { screen_ = screen; }
  // An event queued while a handler runs is handed out after it, as from a real queue.
  void Push(const vcl::Event& event) { events_.push_back(event); }
  // Runs `action` when the queue runs dry inside Run(), instead of ending the loop there.
  void SetOnIdle(std::function<void()> action) { onIdle_ = std::move(action); }
  // Whether Present copies the frame to the recorded screen; benchmarks switch it off to measure
  // the framework alone.
  void SetMirrorScreen(bool on) { mirrorScreen_ = on; }
  // Whether it keeps pictures and paints picture areas as a window system would (off: the
  // framework composes every picture into the buffer).
  void SetKeepsPictures(bool on) { keepsPictures_ = on; }
  // Whether a confinement is refused, as when another program holds the pointer.
  void SetRefusesConfinement(bool on) { refuseConfinement_ = on; }

  // What was done, in order: "OpenWindow", "SetWindowBounds", "ShowWindow 0/1", "Present" (one per
  // frame), "PointerVisible 0/1", "Confine l,t,r,b" / "Confine none" / "Confine refused l,t,r,b",
  // "Warp x,y", "Pause ms".
  const std::vector<std::string>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }

  const vcl::WindowDescription& Window() const { return window_; }
  bool WindowOpen() const { return open_; }
  bool WindowVisible() const { return visible_; }
  bool PointerVisible() const { return pointerVisible_; }
  const std::optional<vcl::TRect>& Confinement() const { return confinement_; }
  std::uint64_t PausedMs() const { return pausedMs_; }
  int Presents() const { return presents_; }
  // What the last frame sent from the buffer, and what it had painted in one colour.
  const std::vector<vcl::TRect>& LastPresented() const { return lastPresented_; }
  const std::vector<vcl::SolidArea>& LastFilled() const { return lastFilled_; }
  // What the last frame had painted from kept pictures, and how many pictures it keeps.
  const std::vector<vcl::PictureArea>& LastPictures() const { return lastPictures_; }
  int KeptPictures() const { return static_cast<int>(kept_.size()); }
  // Pixels copied from the buffer over all frames: what a window system would have been sent.
  std::uint64_t PixelsSent() const { return pixelsSent_; }
  // The frame as the screen shows it: what was presented, not what is still being composed.
  vcl::Pixel ScreenPixel(int x, int y) const;
  vcl::TPoint IconSize() const { return iconSize_; }
  const std::vector<std::uint32_t>& Icon() const { return icon_; }
  // The buffer the framework composes into.
  const std::vector<vcl::Pixel>& Buffer() const { return buffer_; }

 private:
  void Log(std::string entry) { calls_.push_back(std::move(entry)); }

  vcl::TPoint screen_;
  vcl::WindowDescription window_{};
  bool open_ = false;
  bool visible_ = false;
  bool pointerVisible_ = true;
  vcl::TPoint pointer_{};
  std::optional<vcl::TRect> confinement_;
  std::deque<vcl::Event> events_;
  std::function<void()> onIdle_;
  std::vector<vcl::Pixel> buffer_;
  std::vector<vcl::Pixel> screenCopy_;
  bool mirrorScreen_ = true;
  int presents_ = 0;
  std::vector<vcl::TRect> lastPresented_;
  std::vector<vcl::SolidArea> lastFilled_;
  std::vector<vcl::PictureArea> lastPictures_;
  struct Kept {
    int Width;
    int Height;
    std::vector<vcl::Pixel> Pixels;
    std::vector<std::uint8_t> Opaque;
  };
  std::vector<Kept> kept_;
  bool keepsPictures_ = false;
  bool refuseConfinement_ = false;
  std::uint64_t pixelsSent_ = 0;
  std::uint64_t pausedMs_ = 0;
  vcl::TPoint iconSize_{};
  std::vector<std::uint32_t> icon_;
  std::vector<std::string> calls_;
};

// Records the sounds asked for instead of playing them.
class NullSoundService : public sound::SoundService {
 public:
  void Play(std::string_view name) override { played_.emplace_back(name); }
  const std::vector<std::string>& Played() const { return played_; }
  void Clear() { played_.clear(); }

 private:
  std::vector<std::string> played_;
};

}  // namespace nullplatform
