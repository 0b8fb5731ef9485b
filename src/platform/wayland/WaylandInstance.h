// One toy per Wayland desktop session.
//
// The start that plays listens on a socket in the user's runtime folder (InstanceSocket). A later
// start connects there, hands over an xdg-activation token (the launcher's, or one it asks the
// compositor for) and ends; the playing start asks the compositor to activate its window with
// that token, which brings it forward where the compositor allows it (sway marks it urgent unless
// told to focus it).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "platform/wayland/InstanceSocket.h"

struct wl_surface;
union SDL_Event;

namespace sdlbackend {

class WaylandConnection;

class WaylandInstance {
 public:
  // Returns the claim when this start is the one that plays, or nullptr when another one already
  // does, which has then been asked to come forward.
  static std::unique_ptr<WaylandInstance> Claim(WaylandConnection& connection);
  ~WaylandInstance();
  WaylandInstance(const WaylandInstance&) = delete;
  WaylandInstance& operator=(const WaylandInstance&) = delete;

  // Whether `event` is a later start's request; Answer() must then be given it.
  bool IsRequest(const SDL_Event& event) const;
  // Activates `surface` (when there is one yet) with the request's token and lets that start go.
  void Answer(const SDL_Event& event, wl_surface* surface);

 private:
  WaylandInstance(WaylandConnection& connection, waylandbackend::InstanceSocket socket, int stop,
                  std::uint32_t eventType);
  void Serve();

  WaylandConnection& connection_;
  waylandbackend::InstanceSocket socket_;
  int stop_;  // an eventfd that ends the serving thread
  std::uint32_t eventType_;
  std::thread thread_;
};

}  // namespace sdlbackend
