/*
 * Keeps one playing start per session. Claim lets InstanceSocket decide: a later start hands its
 * token over and gets nullptr, while the playing start gets eventfds and a serving thread. Serve
 * accepts later starts' requests, queues them under the mutex and counts them on `wake_`. The
 * event loop, seeing `wake_` readable, calls AnswerWaiting on its own thread, which activates the
 * surface with each token. The destructor stops and joins the thread before closing the fds.
 */
#include "platform/wayland/WaylandInstance.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdlib>

#include "platform/posix/ThreadSignals.h"
#include "platform/wayland/WaylandConnection.h"
#include "xdg-activation-v1-client-protocol.h"

namespace waylandbackend {
namespace {

// Stores the compositor's token, or an empty string for null, into the string passed as listener
// data; it runs during ActivationToken's round trip.
void TokenDone(void* data, xdg_activation_token_v1*, const char* token) {
  *static_cast<std::string*>(data) = token ? token : "";
}

// The token that lets the playing window be activated: the one the launcher gave this start, or
// one of our own.
std::string ActivationToken(WaylandConnection& connection) {
  // The launcher's token comes first; an empty one counts as none.
  if (const char* given = std::getenv("XDG_ACTIVATION_TOKEN"); given && *given) return given;
  if (!connection.Activation()) return {};
  static const xdg_activation_token_v1_listener listener = {&TokenDone};
  std::string token;
  xdg_activation_token_v1* t = xdg_activation_v1_get_activation_token(connection.Activation());
  xdg_activation_token_v1_add_listener(t, &listener, &token);
  xdg_activation_token_v1_commit(t);
  // The done event must arrive before the proxy is destroyed and `token` goes out of scope.
  connection.Roundtrip();
  xdg_activation_token_v1_destroy(t);
  return token;
}

}  // namespace

std::unique_ptr<WaylandInstance> WaylandInstance::Claim(WaylandConnection& connection) {
  InstanceSocket socket = InstanceSocket::Claim([&] { return ActivationToken(connection); });
  if (socket.Outcome() == InstanceSocket::Claimed::kAsked) return nullptr;
  int stop = -1, wake = -1;
  // Other outcomes leave both fds at -1, so no thread starts and WakeFd gives -1.
  if (socket.Outcome() == InstanceSocket::Claimed::kPlays) {
    stop = eventfd(0, EFD_CLOEXEC);
    // Non-blocking, so AnswerWaiting's read fails rather than blocks when nothing is counted.
    wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  }
  return std::unique_ptr<WaylandInstance>(
      new WaylandInstance(connection, std::move(socket), stop, wake));
}

WaylandInstance::WaylandInstance(WaylandConnection& connection, InstanceSocket socket, int stop,
                                 int wake)
    : connection_(connection), socket_(std::move(socket)), stop_(stop), wake_(wake) {
  if (socket_.Listener() >= 0 && stop_ >= 0 && wake_ >= 0) {
    thread_ = std::thread([this] { Serve(); });
  }
}

WaylandInstance::~WaylandInstance() {
  if (thread_.joinable()) {
    // Any write makes `stop_` readable and ends Serve's poll; the join comes before the close so
    // the thread never polls a closed fd.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(stop_, &one, sizeof one);
    thread_.join();
  }
  if (stop_ >= 0) close(stop_);
  if (wake_ >= 0) close(wake_);
  // Queued requests that were never answered still hold their connections.
  for (const InstanceSocket::Request& r : waiting_) close(r.Fd);
}

void WaylandInstance::Serve() {
  posixsignals::BlockTerminationSignalsOnThisThread();
  for (;;) {
    pollfd p[2] = {{socket_.Listener(), POLLIN, 0}, {stop_, POLLIN, 0}};
    if (poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Stop wins over a pending connection when both are ready.
    if (p[1].revents) return;
    std::optional<InstanceSocket::Request> accepted = socket_.Accept();
    if (!accepted || accepted->Fd < 0) continue;  // refused, and said so
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      waiting_.push_back(std::move(*accepted));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(wake_, &one, sizeof one);
  }
}

void WaylandInstance::AnswerWaiting(wl_surface* surface) {
  std::uint64_t count = 0;
  // The read takes the whole count and resets it to zero.
  if (wake_ < 0 || read(wake_, &count, sizeof count) != sizeof count) return;
  std::vector<InstanceSocket::Request> requests;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Swapping under the lock lets activation and round trips run without holding it.
    requests.swap(waiting_);
  }
  for (const InstanceSocket::Request& request : requests) {
    if (surface && connection_.Activation() && !request.Token.empty()) {
      xdg_activation_v1_activate(connection_.Activation(), request.Token.c_str(), surface);
      connection_.Roundtrip();
    }
    close(request.Fd);
  }
}

}  // namespace waylandbackend
