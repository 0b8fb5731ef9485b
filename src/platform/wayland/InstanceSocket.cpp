#include "platform/wayland/InstanceSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/posix/InstanceMessage.h"

namespace waylandbackend {
namespace {

// How long each side waits for the other. The playing start may be in its farewell pause, when
// it reads no events at all; a later start is let go without a token when it sends nothing.
constexpr int kAnswerWaitMs = 3000;

void Say(const std::string& line) {
  std::fprintf(stderr, "kelpo: %s\n", line.c_str());
}

void Pause(int ms) {
  const timespec t{0, ms * 1000000L};
  nanosleep(&t, nullptr);
}

bool AddressOf(const std::string& path, sockaddr_un& address) {
  if (path.size() >= sizeof address.sun_path) return false;
  address = {};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

// The user of the process at the other end of a Unix socket.
std::optional<ucred> PeerOf(int fd) {
  ucred peer{};
  socklen_t length = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) return std::nullopt;
  return peer;
}

std::string Who(const ucred& peer) {
  return "user " + std::to_string(peer.uid) + " (process " + std::to_string(peer.pid) + ")";
}

// Hands the token to the playing start and waits until it has used it (it closes the connection).
void AskToComeForward(int fd, const std::string& token) {
  const std::string line = posixinstance::ActivationRequest(token);
  if (send(fd, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) return;
  pollfd p{fd, POLLIN, 0};
  char byte = 0;
  while (poll(&p, 1, kAnswerWaitMs) > 0 && read(fd, &byte, 1) > 0) {
  }
}

// Characters safe in a file name, the rest hexadecimal.
std::string FileNamePart(const std::string& name) {
  std::string out;
  for (const unsigned char c : name) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.') {
      out.push_back(static_cast<char>(c));
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02x", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace

InstancePath InstanceSocketPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const char* display = std::getenv("WAYLAND_DISPLAY");
  if (!display || !*display) return {{}, "WAYLAND_DISPLAY is not set"};
  if (!runtime || *runtime != '/') return {{}, "XDG_RUNTIME_DIR is not set to a folder"};
  struct stat s {};
  if (stat(runtime, &s) != 0) {
    return {{}, "XDG_RUNTIME_DIR=" + std::string(runtime) + " is not there"};
  }
  if (!S_ISDIR(s.st_mode) || s.st_uid != getuid() || (s.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(s.st_mode & 07777));
    return {{},
            "XDG_RUNTIME_DIR=" + std::string(runtime) + " is not this user's alone (owner " +
                std::to_string(s.st_uid) + ", mode " + mode + ")"};
  }
  std::string path = std::string(runtime) + "/kelpo-" + FileNamePart(display) + ".socket";
  if (path.size() >= sizeof(sockaddr_un::sun_path)) {
    return {{}, "the socket's path in XDG_RUNTIME_DIR would be too long"};
  }
  return {path, {}};
}

InstanceSocket InstanceSocket::Claim(const std::function<std::string()>& token) {
  const InstancePath where = InstanceSocketPath();
  sockaddr_un address{};
  if (!where.Fault.empty() || !AddressOf(where.Path, address)) {
    Say("one toy per desktop session is not kept: " + where.Fault);
    return InstanceSocket(Claimed::kAlone, -1, -1, {});
  }
  const std::string lockPath = where.Path + ".lock";
  const int lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock < 0) {
    Say("one toy per desktop session is not kept: cannot open " + lockPath + ": " +
        std::strerror(errno));
    return InstanceSocket(Claimed::kAlone, -1, -1, {});
  }
  // The playing start may be ending, or not yet listening, between our lock and our connect:
  // then try again.
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (flock(lock, LOCK_EX | LOCK_NB) == 0) {
      // Ours: whatever socket is there was left by a start that is gone.
      unlink(where.Path.c_str());
      const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (listener >= 0 &&
          bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
          listen(listener, 4) == 0) {
        return InstanceSocket(Claimed::kPlays, listener, lock, where.Path);
      }
      Say("one toy per desktop session is not kept: cannot listen on " + where.Path + ": " +
          std::strerror(errno));
      if (listener >= 0) close(listener);
      close(lock);
      return InstanceSocket(Claimed::kAlone, -1, -1, {});
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) break;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      const std::optional<ucred> peer = PeerOf(fd);
      if (peer && peer->uid == getuid()) {
        AskToComeForward(fd, token());
        close(fd);
        close(lock);
        return InstanceSocket(Claimed::kAsked, -1, -1, {});
      }
      close(fd);
      close(lock);
      Say(where.Path + " is answered by " +
          (peer ? Who(*peer) : std::string("a process of no known user")) +
          ", not a toy of this user's; this start plays");
      return InstanceSocket(Claimed::kAlone, -1, -1, {});
    }
    close(fd);
    Pause(20);
  }
  close(lock);
  Say("another start holds " + lockPath + " but does not answer on " + where.Path +
      "; this start plays");
  return InstanceSocket(Claimed::kAlone, -1, -1, {});
}

InstanceSocket::InstanceSocket(Claimed outcome, int listener, int lock, std::string path)
    : outcome_(outcome), listener_(listener), lock_(lock), path_(std::move(path)) {}

InstanceSocket::InstanceSocket(InstanceSocket&& other) noexcept
    : outcome_(other.outcome_),
      listener_(other.listener_),
      lock_(other.lock_),
      path_(std::move(other.path_)) {
  other.listener_ = other.lock_ = -1;
  other.path_.clear();
}

InstanceSocket::~InstanceSocket() {
  if (listener_ >= 0) {
    // Still holding the lock: no later start has taken the path over.
    unlink(path_.c_str());
    close(listener_);
  }
  if (lock_ >= 0) close(lock_);
}

std::optional<InstanceSocket::Request> InstanceSocket::Accept() {
  const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return std::nullopt;
  const std::optional<ucred> peer = PeerOf(fd);
  if (!peer || peer->uid != getuid()) {
    Say("ignored a request to come forward from " +
        (peer ? Who(*peer) : std::string("a process of no known user")) + ", not this user");
    close(fd);
    return Request{};
  }
  // At most one request's worth, until its end of line; a start that sends nothing in time is
  // let go without a token.
  std::string received;
  char buffer[posixinstance::kMaxRequestBytes];
  pollfd in{fd, POLLIN, 0};
  while (!posixinstance::RequestComplete(received) && poll(&in, 1, kAnswerWaitMs) > 0) {
    const ssize_t n = read(fd, buffer, posixinstance::kMaxRequestBytes - received.size());
    if (n <= 0) break;
    received.append(buffer, static_cast<std::size_t>(n));
  }
  posixinstance::ReceivedRequest request = posixinstance::ParseActivationRequest(received);
  if (!request.Fault.empty()) {
    Say("ignored a request to come forward from " + Who(*peer) + ": " + request.Fault);
    close(fd);
    return Request{};
  }
  return Request{fd, std::move(request.Token)};
}

}  // namespace waylandbackend
