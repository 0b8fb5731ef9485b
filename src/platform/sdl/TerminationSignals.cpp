#include "platform/sdl/TerminationSignals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

namespace sdlbackend {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};

// The close road takes the 1.5 s of the farewell and a few X round trips; one that has not ended
// the program by then hangs (an X server that stopped answering) and is cut short.
constexpr unsigned kCloseRoadSeconds = 10;

// Written by the main thread before a signal can be caught, read in the handler.
volatile sig_atomic_t g_closeRoad = 0;
volatile sig_atomic_t g_closeRequested = 0;  // the signal that asked, once one has
// SDL's handlers, indexed as kSignals.
struct sigaction g_sdlActions[2];

int IndexOf(int signal) {
  return signal == SIGTERM ? 0 : 1;
}

void Install(int signal);

// Ends the program as if it had no handler for `signal` at all.
void EndBy(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  raise(signal);
}

void OnTerminationSignal(int signal) {
  // The close road's time is up: end by the signal that asked for it.
  if (signal == SIGALRM) EndBy(g_closeRequested ? g_closeRequested : SIGTERM);
  const int i = IndexOf(signal);
  const bool sdlHandles =
      g_sdlActions[i].sa_handler != SIG_DFL && g_sdlActions[i].sa_handler != SIG_IGN;
  if (g_closeRoad && !g_closeRequested && sdlHandles) {
    g_closeRequested = signal;
    // SDL's handler notes the close request for its next event pump and reinstalls itself.
    g_sdlActions[i].sa_handler(signal);
    Install(signal);
    Install(SIGALRM);
    alarm(kCloseRoadSeconds);
    return;
  }
  EndBy(signal);
}

void Install(int signal) {
  struct sigaction action {};
  action.sa_handler = &OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

}  // namespace

void EndAtOnceOnTerminationSignals() {
  for (int i = 0; i < 2; ++i) {
    const int signal = kSignals[i];
    sigaction(signal, nullptr, &g_sdlActions[i]);
    if (g_sdlActions[i].sa_handler == SIG_IGN) continue;  // started with it ignored: leave it so
    Install(signal);
  }
}

void TakeCloseRoadOnTerminationSignals() {
  g_closeRoad = 1;
}

}  // namespace sdlbackend
