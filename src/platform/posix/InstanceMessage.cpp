/*
 * Builds and checks the one-line activation request passed between starts, and checks what is
 * known of the X selection owner; each check returns a reason text instead of throwing, and an
 * empty one means accepted.
 */
#include "platform/posix/InstanceMessage.h"

namespace posixinstance {
namespace {

bool TokenCharacter(char c) {
  // Printable ASCII without space, 0x21 to 0x7E; bytes of 0x80 and above fail whether char is
  // signed or not.
  return c > 0x20 && c < 0x7F;
}

}  // namespace

std::string ActivationRequest(std::string_view token) {
  std::string line(token);
  line.push_back('\n');
  return line;
}

bool RequestComplete(std::string_view received) {
  // A reader may stop at the first newline, or at 513 bytes still without one, since no valid
  // request can go on from there.
  return received.find('\n') != std::string_view::npos || received.size() > kMaxTokenLength;
}

ReceivedRequest ParseActivationRequest(std::string_view received) {
  const std::size_t end = received.find('\n');
  if (end == std::string_view::npos) {
    if (received.size() > kMaxTokenLength) {
      return {{}, "a token longer than " + std::to_string(kMaxTokenLength) + " characters"};
    }
    return {{}, received.empty() ? "nothing" : "a line without its end"};
  }
  // end is the token's length: "abc\n" gives end 3 and is taken, while "abc\nx" fails the next
  // check.
  if (end > kMaxTokenLength) {
    return {{}, "a token longer than " + std::to_string(kMaxTokenLength) + " characters"};
  }
  if (end + 1 != received.size()) return {{}, "more than one line"};
  const std::string_view token = received.substr(0, end);
  for (const char c : token) {
    if (!TokenCharacter(c)) {
      return {{},
              "a token with a character other than printable ASCII (byte " +
                  std::to_string(static_cast<unsigned char>(c)) + ")"};
    }
  }
  return {std::string(token), {}};
}

std::string ProgramName(std::string_view comm) {
  std::string name;
  for (const char c : comm.substr(0, comm.find('\n'))) {
    if (c >= 0x20 && c < 0x7F) name.push_back(c);
  }
  return name;
}

std::string OwnerFault(const OwnerFacts& facts) {
  // The checks run in order, and the first that fails names the fault.
  if (!facts.Pid || *facts.Pid <= 0) return "a client the X server names no process for";
  const std::string who = "process " + std::to_string(*facts.Pid);
  if (!facts.Uid) return who + ", which is not to be seen in /proc";
  if (*facts.Uid != facts.OurUid) return who + " of user " + std::to_string(*facts.Uid);
  if (facts.Program.empty() || facts.Program != facts.OurProgram) {
    return who + " (" + (facts.Program.empty() ? "no name" : facts.Program) + "), another program";
  }
  if (facts.WindowPid && *facts.WindowPid != *facts.Pid) {
    return who + ", naming a play window of process " + std::to_string(*facts.WindowPid);
  }
  return {};
}

}  // namespace posixinstance
