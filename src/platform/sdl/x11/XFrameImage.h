// The composed areas of the play window's frames, put to the X server from the program's own
// memory: an image of the window's visual, in shared memory (MIT-SHM) where the server is on this
// machine and has the extension, else sent in the requests (XPutImage).
//
// The shared segment is the program's own: made with mode 0600, so that no other user can attach
// it, and marked for removal as soon as the server has attached it, so that nothing outlives the
// program. (SDL's window surface makes its segment with mode 0777, and knows no 30-bit visual.)
// Frames are composed straight into the image where it is 0x00RRGGBB in this machine's byte
// order, else into a buffer of ours and converted to the visual's masks area by area.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "platform/sdl/x11/XPixelFormat.h"
#include "vcl/Platform.h"

struct _XDisplay;
struct _XGC;
struct _XImage;

namespace sdlbackend {

class XFrameImage {
 public:
  // For `window` (of a true- or direct-colour visual), over SDL's connection `display`.
  XFrameImage(_XDisplay* display, unsigned long window);
  ~XFrameImage();
  XFrameImage(const XFrameImage&) = delete;
  XFrameImage& operator=(const XFrameImage&) = delete;

  // The buffer to compose a frame of `width` x `height` into; its contents survive while the size
  // stays. Throws std::runtime_error("cannot draw on this screen: ...") when no image can be made.
  vcl::FrameBuffer Begin(int width, int height);
  // Puts the areas (window coordinates, clipped to the image) to the window. With shared memory
  // it returns once the server has read them, so that the next frame may be composed over them;
  // without, once they are on the connection. Returns false when it had nothing to put.
  bool Put(std::span<const vcl::TRect> areas);

  // Whether frames go through shared memory (for the benchmarks' notes and the tests).
  bool Shared() const { return segment_ != nullptr; }

 private:
  struct Segment;
  void Make(int width, int height);
  void Free();
  // Tries a shared image of the current size; false when the server cannot attach one.
  bool MakeShared(int width, int height);

  _XDisplay* display_;
  unsigned long window_;
  void* visual_ = nullptr;  // the window's Visual
  int depth_ = 0;
  _XGC* gc_ = nullptr;
  bool mayShare_ = false;  // a local server with MIT-SHM, and no attach refused yet
  _XImage* image_ = nullptr;
  std::unique_ptr<Segment> segment_;
  std::optional<PixelConverter> converter_;  // where the image is not 0x00RRGGBB
  std::unique_ptr<vcl::Pixel[]> shadow_;     // the frame, where it is converted
  int width_ = 0;
  int height_ = 0;
};

}  // namespace sdlbackend
