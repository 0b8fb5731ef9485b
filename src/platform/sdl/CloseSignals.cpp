#include "platform/sdl/CloseSignals.h"

#include <signal.h>

#include "platform/posix/TerminationSignals.h"

namespace sdlbackend {
namespace {

// SDL's handlers for SIGTERM and SIGINT, kept before ours replace them.
struct sigaction g_sdlActions[2];

struct sigaction& SdlActionOf(int signal) {
  return g_sdlActions[signal == SIGTERM ? 0 : 1];
}

bool AskSdlToClose(int signal) {
  const struct sigaction& sdl = SdlActionOf(signal);
  if (sdl.sa_handler == SIG_DFL || sdl.sa_handler == SIG_IGN) return false;
  // SDL's handler notes the close request for its next event pump and reinstalls itself.
  sdl.sa_handler(signal);
  return true;
}

}  // namespace

void EndAtOnceOnTerminationSignals() {
  sigaction(SIGTERM, nullptr, &SdlActionOf(SIGTERM));
  sigaction(SIGINT, nullptr, &SdlActionOf(SIGINT));
  posixsignals::EndAtOnceOnTerminationSignals();
}

void TakeCloseRoadOnTerminationSignals() {
  posixsignals::TakeCloseRoadOnTerminationSignals(&AskSdlToClose);
}

}  // namespace sdlbackend
