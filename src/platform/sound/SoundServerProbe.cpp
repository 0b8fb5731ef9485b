/*
 * Finds which process serves the PulseAudio socket that libpulse would use. SocketPath picks the
 * path from the environment. FindSoundServer connects to it and asks the kernel for the peer's
 * process id through SO_PEERCRED. ProcessName then reads that process's name from /proc, and the
 * name decides between PipeWire and PulseAudio.
 */
#include "platform/sound/SoundServerProbe.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace soundoutput {
namespace {

std::string SocketPath() {
  // A set PULSE_SERVER that names anything but one absolute path, such as a TCP address or a text
  // with a space, gives an empty path. The probe then answers Unknown instead of falling back to
  // the runtime directory.
  if (const char* server = std::getenv("PULSE_SERVER"); server && *server) {
    // Only a single local socket is probed: "unix:/path" or "/path".
    std::string s = server;
    // An rfind at position 0 is a prefix test, so "unix:/run/x" becomes "/run/x".
    if (s.rfind("unix:", 0) == 0) s = s.substr(5);
    return !s.empty() && s[0] == '/' && s.find(' ') == std::string::npos ? s : std::string();
  }
  if (const char* runtime = std::getenv("PULSE_RUNTIME_PATH"); runtime && *runtime)
    return std::string(runtime) + "/native";
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
    return std::string(runtime) + "/pulse/native";
  return {};
}

std::string ProcessName(pid_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  // A missing or unreadable /proc entry leaves the name empty, which matches neither server.
  std::getline(comm, name);
  return name;
}

}  // namespace

SoundServer FindSoundServer() {
  const std::string path = SocketPath();
  sockaddr_un address{};
  // The path and its terminating null must both fit in sun_path, so a path exactly sun_path's size
  // is refused.
  if (path.empty() || path.size() >= sizeof address.sun_path) return SoundServer::Unknown;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return SoundServer::Unknown;
  SoundServer found = SoundServer::Unknown;
  ucred peer{};
  socklen_t length = sizeof peer;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
      getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.pid > 0) {
    const std::string name = ProcessName(peer.pid);
    // This is a prefix test, so any name that begins with "pipewire" counts, while PulseAudio
    // needs the exact name.
    if (name.rfind("pipewire", 0) == 0) found = SoundServer::PipeWire;
    if (name == "pulseaudio") found = SoundServer::PulseAudio;
  }
  close(fd);
  return found;
}

const char* SoundServerName(SoundServer server) {
  switch (server) {
    case SoundServer::PulseAudio:
      return "PulseAudio";
    case SoundServer::PipeWire:
      return "PipeWire";
    case SoundServer::Unknown:
      break;
  }
  return "an unknown sound server";
}

}  // namespace soundoutput
