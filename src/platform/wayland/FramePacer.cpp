/*
 * Two flags record whether a commit awaits its frame callback and whether a ready frame is held
 * back. Committed and Ready set them, and FrameDone and Reset clear them.
 */
#include "platform/wayland/FramePacer.h"

namespace waylandbackend {

bool FramePacer::Ready() {
  if (inFlight_) {
    waiting_ = true;
    return false;
  }
  return true;
}

bool FramePacer::FrameDone() {
  inFlight_ = false;
  const bool send = waiting_;
  waiting_ = false;
  return send;
}

void FramePacer::Committed() {
  inFlight_ = true;
  waiting_ = false;
}

void FramePacer::Reset() {
  inFlight_ = false;
  waiting_ = false;
}

}  // namespace waylandbackend
