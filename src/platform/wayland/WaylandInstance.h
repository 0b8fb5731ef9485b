// One toy per Wayland desktop session.
//
// The start that plays listens on a socket in the user's runtime folder (InstanceSocket). A later
// start connects there, hands over an xdg-activation token (the launcher's, or one it asks the
// compositor for) and ends; the playing start asks the compositor to activate its window with
// that token, which brings it forward where the compositor allows it (sway marks it urgent unless
// told to focus it).
#pragma once

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/wayland/InstanceSocket.h"

struct wl_surface;

namespace waylandbackend {

class WaylandConnection;

class WaylandInstance {
 public:
  // Returns the claim when this start is the one that plays, or nullptr when another one already
  // does, which has then been asked to come forward.
  static std::unique_ptr<WaylandInstance> Claim(WaylandConnection& connection);
  ~WaylandInstance();
  WaylandInstance(const WaylandInstance&) = delete;
  WaylandInstance& operator=(const WaylandInstance&) = delete;

  // Readable while later starts' requests wait (-1 when none can come): the event loop polls it.
  int WakeFd() const { return wake_; }
  // Activates `surface` (when there is one yet) with each waiting request's token and lets those
  // starts go.
  void AnswerWaiting(wl_surface* surface);

 private:
  WaylandInstance(WaylandConnection& connection, InstanceSocket socket, int stop, int wake);
  void Serve();

  WaylandConnection& connection_;
  InstanceSocket socket_;
  int stop_;  // an eventfd that ends the serving thread
  int wake_;  // an eventfd the serving thread counts requests on
  std::mutex mutex_;
  std::vector<InstanceSocket::Request> waiting_;  // guarded by mutex_
  std::thread thread_;
};

}  // namespace waylandbackend
