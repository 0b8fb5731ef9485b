#include "platform/posix/TerminationSignals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace posixsignals {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};

// The close road takes the 1.5 s of the farewell and a few round trips; one that has not ended
// the program by then hangs (a display server that stopped answering) and is cut short.
constexpr unsigned kCloseRoadSeconds = 10;

// Written by the main thread before a signal can be caught, read in the handler.
std::atomic<CloseRoad> g_closeRoad{nullptr};
static_assert(std::atomic<CloseRoad>::is_always_lock_free, "read in a signal handler");
volatile sig_atomic_t g_closeRequested = 0;  // the signal that asked, once one has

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
  const CloseRoad closeRoad = g_closeRoad.load();
  if (closeRoad && !g_closeRequested) {
    g_closeRequested = signal;
    if (closeRoad(signal)) {
      Install(signal);
      Install(SIGALRM);
      alarm(kCloseRoadSeconds);
      return;
    }
  }
  EndBy(signal);
}

void Install(int signal) {
  struct sigaction action {};
  action.sa_handler = &OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

void InstallWhereNotIgnored() {
  for (const int signal : kSignals) {
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    if (now.sa_handler == SIG_IGN) continue;  // started with it ignored: leave it so
    Install(signal);
  }
}

}  // namespace

void EndAtOnceOnTerminationSignals() {
  InstallWhereNotIgnored();
}

void TakeCloseRoadOnTerminationSignals(CloseRoad closeRoad) {
  g_closeRoad.store(closeRoad);
  InstallWhereNotIgnored();
}

}  // namespace posixsignals
