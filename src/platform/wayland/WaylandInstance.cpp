#include "platform/wayland/WaylandInstance.h"

#include <SDL.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdlib>

#include "platform/posix/ThreadSignals.h"
#include "platform/sdl/wayland/WaylandConnection.h"
#include "xdg-activation-v1-client-protocol.h"

namespace sdlbackend {
namespace {

using waylandbackend::InstanceSocket;

void TokenDone(void* data, xdg_activation_token_v1*, const char* token) {
  *static_cast<std::string*>(data) = token ? token : "";
}

// The token that lets the playing window be activated: the one the launcher gave this start, or
// one of our own.
std::string ActivationToken(WaylandConnection& connection) {
  if (const char* given = std::getenv("XDG_ACTIVATION_TOKEN"); given && *given) return given;
  if (!connection.Activation()) return {};
  static const xdg_activation_token_v1_listener listener = {&TokenDone};
  std::string token;
  xdg_activation_token_v1* t = xdg_activation_v1_get_activation_token(connection.Activation());
  xdg_activation_token_v1_add_listener(t, &listener, &token);
  xdg_activation_token_v1_commit(t);
  connection.Roundtrip();
  xdg_activation_token_v1_destroy(t);
  return token;
}

}  // namespace

std::unique_ptr<WaylandInstance> WaylandInstance::Claim(WaylandConnection& connection) {
  InstanceSocket socket = InstanceSocket::Claim([&] { return ActivationToken(connection); });
  if (socket.Outcome() == InstanceSocket::Claimed::kAsked) return nullptr;
  Uint32 type = static_cast<Uint32>(-1);
  int stop = -1;
  if (socket.Outcome() == InstanceSocket::Claimed::kPlays) {
    type = SDL_RegisterEvents(1);
    stop = eventfd(0, EFD_CLOEXEC);
  }
  return std::unique_ptr<WaylandInstance>(
      new WaylandInstance(connection, std::move(socket), stop, type));
}

WaylandInstance::WaylandInstance(WaylandConnection& connection,
                                 waylandbackend::InstanceSocket socket, int stop,
                                 std::uint32_t eventType)
    : connection_(connection), socket_(std::move(socket)), stop_(stop), eventType_(eventType) {
  if (socket_.Listener() >= 0 && stop_ >= 0 && eventType_ != static_cast<std::uint32_t>(-1)) {
    thread_ = std::thread([this] { Serve(); });
  }
}

WaylandInstance::~WaylandInstance() {
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(stop_, &one, sizeof one);
    thread_.join();
  }
  if (stop_ >= 0) close(stop_);
}

void WaylandInstance::Serve() {
  posixsignals::BlockTerminationSignalsOnThisThread();
  for (;;) {
    pollfd p[2] = {{socket_.Listener(), POLLIN, 0}, {stop_, POLLIN, 0}};
    if (poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (p[1].revents) return;
    std::optional<InstanceSocket::Request> accepted = socket_.Accept();
    if (!accepted || accepted->Fd < 0) continue;  // refused, and said so
    auto* request = new InstanceSocket::Request(std::move(*accepted));
    SDL_Event e{};
    e.type = eventType_;
    e.user.data1 = request;
    if (SDL_PushEvent(&e) != 1) {
      close(request->Fd);
      delete request;
    }
  }
}

bool WaylandInstance::IsRequest(const SDL_Event& event) const {
  return thread_.joinable() && event.type == eventType_;
}

void WaylandInstance::Answer(const SDL_Event& event, wl_surface* surface) {
  auto* request = static_cast<InstanceSocket::Request*>(event.user.data1);
  if (surface && connection_.Activation() && !request->Token.empty()) {
    xdg_activation_v1_activate(connection_.Activation(), request->Token.c_str(), surface);
    connection_.Roundtrip();
  }
  close(request->Fd);
  delete request;
}

}  // namespace sdlbackend
