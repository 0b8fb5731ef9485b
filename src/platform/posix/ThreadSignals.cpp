/*
 * Only the calling thread's mask changes; both signals then go to threads that leave them
 * unblocked.
 */
#include "platform/posix/ThreadSignals.h"

#include <pthread.h>
#include <signal.h>

namespace posixsignals {

void BlockTerminationSignalsOnThisThread() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

}  // namespace posixsignals
