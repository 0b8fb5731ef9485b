#include "platform/sdl/TerminationSignals.h"

#include <pthread.h>
#include <signal.h>

namespace sdlbackend {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};

// Written by the main thread before a signal can be caught, read in the handler.
volatile sig_atomic_t g_closeRoad = 0;
volatile sig_atomic_t g_closeRequested = 0;
// SDL's handlers, indexed as kSignals.
struct sigaction g_sdlActions[2];

int IndexOf(int signal) {
  return signal == SIGTERM ? 0 : 1;
}

void Install(int signal);

void OnTerminationSignal(int signal) {
  const int i = IndexOf(signal);
  const bool sdlHandles =
      g_sdlActions[i].sa_handler != SIG_DFL && g_sdlActions[i].sa_handler != SIG_IGN;
  if (g_closeRoad && !g_closeRequested && sdlHandles) {
    g_closeRequested = 1;
    // SDL's handler notes the close request for its next event pump and reinstalls itself.
    g_sdlActions[i].sa_handler(signal);
    Install(signal);
    return;
  }
  // Nothing to close yet, or closing hangs: end here, as if the program had no handler at all.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  raise(signal);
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

void BlockTerminationSignalsOnThisThread() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kSignals) sigaddset(&set, signal);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

}  // namespace sdlbackend
