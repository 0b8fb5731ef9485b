// Fuzzes what one start of the toy takes from another, on both roads. The first byte picks:
// 'w', the rest is what a Wayland start's socket received; 'x', the rest is what a second start
// on X11 reads of the selection's owner: the _KELPO_PLAY_WINDOW property's type, format and
// items, the owner's and the play window's client pids, the owner's uid and /proc comm text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzInput.h"
#include "platform/posix/InstanceMessage.h"
#include "platform/sdl/x11/XReplies.h"

namespace {

constexpr unsigned long kXaWindow = 33;  // XA_WINDOW

using fuzzinput::Check;
using fuzzinput::Take;

void WaylandRequest(std::string_view received) {
  // The reader never hands over more than a request may hold.
  received = received.substr(0, posixinstance::kMaxRequestBytes);
  const posixinstance::ReceivedRequest request = posixinstance::ParseActivationRequest(received);
  if (request.Fault.empty()) {
    // Taken: a token libwayland will take, and exactly what was sent.
    Check(request.Token.size() <= posixinstance::kMaxTokenLength);
    for (const char c : request.Token) Check(c > 0x20 && c < 0x7F);
    Check(posixinstance::ActivationRequest(request.Token) == received);
    Check(posixinstance::RequestComplete(received));
  } else {
    Check(request.Token.empty());
  }
}

void XOwner(std::string_view in) {
  const auto type = Take<std::uint8_t>(in) == 0 ? kXaWindow : 31UL;
  const int format = Take<std::uint8_t>(in);
  const std::size_t count = std::min<std::size_t>(Take<std::uint8_t>(in), 8);
  std::vector<unsigned long> items(count);
  for (auto& item : items) item = Take<std::uint32_t>(in);
  const unsigned long window = sdlbackend::OneWindow(
      sdlbackend::Property32Items(type, kXaWindow, format, count, items.data()));
  posixinstance::OwnerFacts facts;
  if (const auto pid = Take<std::int32_t>(in); pid != -1) facts.Pid = pid;
  if (const auto uid = Take<std::uint32_t>(in); uid != 0xFFFFFFFF) facts.Uid = uid;
  if (window != 0) {
    if (const auto pid = Take<std::int32_t>(in); pid != -1) facts.WindowPid = pid;
  }
  facts.OurUid = 1000;
  facts.OurProgram = "kelpo";
  facts.Program = posixinstance::ProgramName(in);
  for (const char c : facts.Program) Check(c >= 0x20 && c < 0x7F);
  const std::string fault = posixinstance::OwnerFault(facts);
  // Given way to only for a toy of this user and program whose window is its own.
  if (fault.empty()) {
    Check(facts.Pid && *facts.Pid > 0 && facts.Uid == facts.OurUid &&
          facts.Program == facts.OurProgram && (!facts.WindowPid || facts.WindowPid == facts.Pid));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view in = fuzzinput::Bytes(data + 1, size - 1);
  if (data[0] == 'w') WaylandRequest(in);
  if (data[0] == 'x') XOwner(in);
  return 0;
}
