// The socket through which the starts of the toy in one Wayland desktop session find each other:
// the playing start listens, a later one hands it an activation token. It lives in the user's own
// runtime folder (XDG_RUNTIME_DIR, which must be the user's alone, mode 0700), never in the
// abstract namespace, where any user of the machine can reach or take a name; the peer's
// credentials are checked on both sides all the same, and what is sent is checked before use
// (posixinstance::ParseActivationRequest). The start that plays holds a lock on a file beside the
// socket, which ends with the process however it ends, so a socket left by a start that was
// killed is taken over by the next.
//
// Nothing here knows SDL or Wayland: the playing side's loop polls Listener() and calls Accept().
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace waylandbackend {

class InstanceSocket {
 public:
  enum class Claimed {
    kPlays,  // this start plays and listens
    kAsked,  // another start plays, and has been handed the token
    kAlone,  // nothing to share a claim through (said in one line): this start plays, unseen
  };

  // Takes the claim for the desktop session that WAYLAND_DISPLAY names, or hands the playing
  // start `token()` (asked only then) and waits until it has used it.
  static InstanceSocket Claim(const std::function<std::string()>& token);

  InstanceSocket(InstanceSocket&& other) noexcept;
  InstanceSocket& operator=(InstanceSocket&&) = delete;
  ~InstanceSocket();

  Claimed Outcome() const { return outcome_; }
  // The listening socket to poll for a later start (kPlays), else -1.
  int Listener() const { return listener_; }

  // A later start's request, read and checked. Fd is the connection, to be closed once the
  // request is answered (the asking start waits for that); -1 when the request was refused.
  struct Request {
    int Fd = -1;
    std::string Token;
  };
  // Takes one connection from Listener(). A peer of another user, or a request that is not an
  // activation token of the form compositors give, is refused with one line on stderr.
  std::optional<Request> Accept();

 private:
  InstanceSocket(Claimed outcome, int listener, int lock, std::string path);

  Claimed outcome_;
  int listener_;
  int lock_;
  std::string path_;  // the socket's path, removed at the end by the start that made it
};

// The socket's path for the desktop session this environment names (XDG_RUNTIME_DIR and
// WAYLAND_DISPLAY), or why there is none.
struct InstancePath {
  std::string Path;
  std::string Fault;
};
InstancePath InstanceSocketPath();

}  // namespace waylandbackend
