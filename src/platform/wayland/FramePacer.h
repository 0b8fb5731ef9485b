// At most one commit of the window per frame the compositor asks for (wl_surface.frame), and
// every change shown in the next one: a frame ready while the compositor still draws the last one
// waits for its frame callback, and the changes that pile up meanwhile go out together.
#pragma once

namespace waylandbackend {

class FramePacer {
 public:
  // A frame is ready. Returns whether to commit it now; else it goes out at FrameDone.
  bool Ready();
  // The compositor's frame callback came. Returns whether the frame that waited goes out now.
  bool FrameDone();
  // A commit went out (asking for the next frame callback).
  void Committed();
  // The surface lost its contents (unmapped): no frame callback will come for the last commit.
  void Reset();
  bool Waiting() const { return waiting_; }

 private:
  bool inFlight_ = false;  // a commit whose frame callback has not come
  bool waiting_ = false;   // a frame ready, held back for the callback
};

}  // namespace waylandbackend
