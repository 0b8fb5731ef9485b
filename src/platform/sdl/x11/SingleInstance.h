// One toy per X display: the first start owns a selection on the display for as long as it runs;
// a second start finds the owner, brings the playing window to the front and gives it the
// keyboard focus, and ends without touching the pointer. A selection, unlike a lock file, goes
// with its owner however that ends: SIGKILL, a lost connection, a crash.
#pragma once

#include <memory>

struct _XDisplay;

namespace sdlbackend {

class SingleInstance {
 public:
  // Takes the display for this program on a connection of its own, and returns it; nullptr when
  // another start already plays there (which has then been brought to the front). With no X
  // display to ask, returns an instance that holds nothing.
  static std::unique_ptr<SingleInstance> Claim();

  explicit SingleInstance(_XDisplay* display, unsigned long owner)
      : display_(display), owner_(owner) {}
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Tells later starts which window to bring to the front.
  void Publish(unsigned long playWindow);

 private:
  _XDisplay* display_;
  unsigned long owner_;  // the unmapped window that owns the selection
};

}  // namespace sdlbackend
