#include "platform/wayland/WaylandInstance.h"

#include <SDL.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "platform/posix/ThreadSignals.h"
#include "platform/sdl/wayland/WaylandConnection.h"
#include "xdg-activation-v1-client-protocol.h"

namespace sdlbackend {
namespace {

// How long a later start waits for the playing one to take its request. The playing one may be
// in its farewell pause, when it reads no events at all.
constexpr int kAnswerWaitMs = 3000;

struct Request {
  int Fd = -1;
  std::string Token;
};

sockaddr_un Address(const std::string& name, socklen_t& length) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::memcpy(a.sun_path, name.data(), name.size());
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
  return a;
}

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

// Hands the token to the playing start and waits until it has used it (it closes the connection).
void AskToComeForward(int fd, const std::string& token) {
  const std::string line = token + "\n";
  if (send(fd, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) return;
  pollfd p{fd, POLLIN, 0};
  char byte = 0;
  while (poll(&p, 1, kAnswerWaitMs) > 0 && read(fd, &byte, 1) > 0) {
  }
}

}  // namespace

std::string InstanceSocketName() {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  if (!display || !*display) return {};
  std::string path = display;
  if (path[0] != '/') {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    path = std::string(runtime ? runtime : "") + "/" + path;
  }
  std::string name = std::string(1, '\0') + "kelpo-" + std::to_string(getuid()) + ":" + path;
  if (name.size() > sizeof(sockaddr_un::sun_path)) {
    char hashed[32];
    std::snprintf(hashed, sizeof hashed, "%016zx", std::hash<std::string>{}(path));
    name = std::string(1, '\0') + "kelpo-" + std::to_string(getuid()) + ":" + hashed;
  }
  return name;
}

std::unique_ptr<WaylandInstance> WaylandInstance::Claim(WaylandConnection& connection) {
  const std::string name = InstanceSocketName();
  socklen_t length = 0;
  const sockaddr_un address = Address(name, length);
  // The playing start may be ending between our bind and our connect: then try again.
  for (int attempt = 0; attempt < 50; ++attempt) {
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) break;
    if (bind(listener, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
        listen(listener, 4) == 0) {
      const Uint32 type = SDL_RegisterEvents(1);
      const int stop = eventfd(0, EFD_CLOEXEC);
      if (type == static_cast<Uint32>(-1) || stop < 0) {
        close(listener);
        break;
      }
      return std::unique_ptr<WaylandInstance>(
          new WaylandInstance(connection, listener, stop, type));
    }
    close(listener);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) break;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
      AskToComeForward(fd, ActivationToken(connection));
      close(fd);
      return nullptr;
    }
    close(fd);
    SDL_Delay(20);
  }
  // Nothing to share the claim through: this start plays, as it would with no desktop session.
  std::fprintf(stderr, "kelpo: cannot tell other starts that this one plays: %s\n",
               std::strerror(errno));
  return std::unique_ptr<WaylandInstance>(
      new WaylandInstance(connection, -1, -1, static_cast<std::uint32_t>(-1)));
}

WaylandInstance::WaylandInstance(WaylandConnection& connection, int listener, int stop,
                                 std::uint32_t eventType)
    : connection_(connection), listener_(listener), stop_(stop), eventType_(eventType) {
  if (listener_ >= 0) thread_ = std::thread([this] { Serve(); });
}

WaylandInstance::~WaylandInstance() {
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(stop_, &one, sizeof one);
    thread_.join();
  }
  if (stop_ >= 0) close(stop_);
  if (listener_ >= 0) close(listener_);
}

void WaylandInstance::Serve() {
  posixsignals::BlockTerminationSignalsOnThisThread();
  for (;;) {
    pollfd p[2] = {{listener_, POLLIN, 0}, {stop_, POLLIN, 0}};
    if (poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (p[1].revents) return;
    const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    auto* request = new Request{fd, {}};
    // One short line; a start that sends nothing in time is let go without a token.
    char buffer[512];
    pollfd in{fd, POLLIN, 0};
    while (request->Token.find('\n') == std::string::npos && request->Token.size() < 4096 &&
           poll(&in, 1, kAnswerWaitMs) > 0) {
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      request->Token.append(buffer, static_cast<std::size_t>(n));
    }
    request->Token = request->Token.substr(0, request->Token.find('\n'));
    SDL_Event e{};
    e.type = eventType_;
    e.user.data1 = request;
    if (SDL_PushEvent(&e) != 1) {
      close(fd);
      delete request;
    }
  }
}

bool WaylandInstance::IsRequest(const SDL_Event& event) const {
  return listener_ >= 0 && event.type == eventType_;
}

void WaylandInstance::Answer(const SDL_Event& event, wl_surface* surface) {
  auto* request = static_cast<Request*>(event.user.data1);
  if (surface && connection_.Activation() && !request->Token.empty()) {
    xdg_activation_v1_activate(connection_.Activation(), request->Token.c_str(), surface);
    connection_.Roundtrip();
  }
  close(request->Fd);
  delete request;
}

}  // namespace sdlbackend
