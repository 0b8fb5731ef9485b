// One toy per X display: the first start owns a selection on the display for as long as it runs;
// a second start finds the owner, brings the playing window to the front and gives it the
// keyboard focus, and ends without touching the pointer. A selection, unlike a lock file, goes
// with its owner however that ends: SIGKILL, a lost connection, a crash.
//
// Any client of the display can own the selection too. A second start therefore asks the X
// server which process owns it (the X-Resource extension, which a client cannot lie to) and
// gives way only to a toy of the same user and program; any other owner is named in one line and
// the start plays. The playing start takes the selection back from a client that takes it, so
// that a later start still finds it.
#pragma once

#include <memory>
#include <mutex>
#include <thread>

struct _XDisplay;

namespace sdlbackend {

class SingleInstance {
 public:
  // Takes the display for this program on a connection of its own, and returns it; nullptr when
  // another start already plays there (which has then been brought to the front). With no X
  // display to ask, returns an instance that holds nothing.
  static std::unique_ptr<SingleInstance> Claim();

  SingleInstance(_XDisplay* display, unsigned long selection, unsigned long owner);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Tells later starts which window to bring to the front.
  void Publish(unsigned long playWindow);

 private:
  void Keep();

  _XDisplay* display_;
  unsigned long selection_;
  unsigned long owner_;  // the unmapped window that owns the selection
  int stop_ = -1;        // an eventfd that ends the keeping thread
  std::mutex mutex_;     // the connection is the keeping thread's and Publish's in turn
  std::thread thread_;
};

}  // namespace sdlbackend
