// What one start of the toy learns from another, or from whatever answers in its place, checked
// before anything is done with it. Both Linux roads keep one toy per desktop: on Wayland a later
// start sends the playing one an xdg-activation token over a socket; on X11 a later start reads
// the selection owner's identity from the X server and /proc. Anything of the same machine can
// answer there (another user, a broken program), so nothing here trusts what it is given.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace posixinstance {

// The longest activation token taken. Compositors give far shorter ones (wlroots 32 hex digits,
// mutter and startup-notification ids a few dozen characters); libwayland refuses a request of
// 4 KiB or more, which would end the connection, so a token must stay well below that.
constexpr std::size_t kMaxTokenLength = 512;
// The most a playing start reads of a request: one token and its end of line.
constexpr std::size_t kMaxRequestBytes = kMaxTokenLength + 1;

// The request a later start sends: the token and an end of line (an empty line when it has no
// token to give).
std::string ActivationRequest(std::string_view token);

struct ReceivedRequest {
  std::string Token;  // empty: come forward without one (the compositor then decides alone)
  std::string Fault;  // why the request is refused; empty when it is taken
};

// Whether `received` (everything read, at most kMaxRequestBytes of it) is a complete request:
// one line, ended, holding a token of printable ASCII without spaces and of at most
// kMaxTokenLength characters, and nothing after it.
ReceivedRequest ParseActivationRequest(std::string_view received);

// Whether a reader that has `received` so far has read enough to decide (an end of line, or
// more than a request may hold).
bool RequestComplete(std::string_view received);

// What /proc and the X server say of the program that owns the playing toy's X selection.
struct OwnerFacts {
  std::optional<long> Pid;        // the owner's client, as the X server knows it
  std::optional<unsigned> Uid;    // that process's user
  std::string Program;            // its /proc/PID/comm, as read
  std::optional<long> WindowPid;  // the client of the play window it publishes, if any
  unsigned OurUid = 0;
  std::string OurProgram;  // our own /proc/self/comm, as read
};

// Why the owner is not a playing toy of this user and program; empty when it is. A published
// play window must belong to the owner's own process.
std::string OwnerFault(const OwnerFacts& facts);

// The program name of a /proc/PID/comm read: up to its end of line, printable characters only.
std::string ProgramName(std::string_view comm);

}  // namespace posixinstance
