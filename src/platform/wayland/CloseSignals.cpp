/*
 * A self-pipe: the termination-signal handler writes one byte to a nonblocking pipe, and the event
 * loop polls the read end and drains it through TakeCloseRequest.
 */
#include "platform/wayland/CloseSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/posix/TerminationSignals.h"

namespace waylandbackend {
namespace {

int g_pipe[2] = {-1, -1};

bool WriteToPipe(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = write(g_pipe[1], &byte, 1);
  return true;
}

}  // namespace

int TakeCloseRoadOnTerminationSignals() {
  // Later calls return the same read end without installing the handler again.
  if (g_pipe[0] >= 0) return g_pipe[0];
  if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
  posixsignals::TakeCloseRoadOnTerminationSignals(&WriteToPipe);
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
