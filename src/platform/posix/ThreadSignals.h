// SIGTERM and SIGINT belong to the main thread, whose wait they interrupt to end the program.
#pragma once

namespace posixsignals {

// Blocks both signals on the calling thread. For threads of our own that SDL did not start (SDL's
// own threads block them).
void BlockTerminationSignalsOnThisThread();

}  // namespace posixsignals
