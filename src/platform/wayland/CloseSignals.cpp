#include "platform/wayland/CloseSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace waylandbackend {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};

// The close road takes the 1.5 s of the farewell and a few round trips; one that has not ended
// the program by then hangs (a compositor that stopped answering) and is cut short.
constexpr unsigned kCloseRoadSeconds = 10;

int g_pipe[2] = {-1, -1};
volatile sig_atomic_t g_requested = 0;  // the signal that asked, once one has

// Ends the program as if it had no handler for `signal` at all.
void EndBy(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  raise(signal);
}

void OnSignal(int signal) {
  if (signal == SIGALRM) EndBy(g_requested ? g_requested : SIGTERM);
  if (g_requested) EndBy(signal);
  g_requested = signal;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = write(g_pipe[1], &byte, 1);
  alarm(kCloseRoadSeconds);
}

void Install(int signal) {
  struct sigaction action {};
  action.sa_handler = &OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

}  // namespace

int TakeCloseRoadOnTerminationSignals() {
  if (g_pipe[0] >= 0) return g_pipe[0];
  if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
  Install(SIGALRM);
  for (const int signal : kSignals) {
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    if (now.sa_handler == SIG_IGN) continue;  // started with it ignored: leave it so
    Install(signal);
  }
  return g_pipe[0];
}

bool TakeCloseRequest() {
  if (g_pipe[0] < 0) return false;
  char bytes[16];
  bool any = false;
  while (read(g_pipe[0], bytes, sizeof bytes) > 0) any = true;
  return any;
}

}  // namespace waylandbackend
