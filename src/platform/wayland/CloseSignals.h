// SIGTERM and SIGINT on the Wayland road, where no SDL event loop turns them into a close request:
// the close road is a pipe the event loop polls. The rule of the first and the second signal is
// platform/posix/TerminationSignals.h.
#pragma once

namespace waylandbackend {

// The window exists: the first signal from now on asks the window to close. Returns the pipe's
// end to poll (readable once a signal came), or -1 where no pipe could be made (the signals then
// keep ending the program at once). A signal the program was started with ignored stays ignored.
int TakeCloseRoadOnTerminationSignals();

// Whether a signal asked to close since the last call (emptying the pipe).
bool TakeCloseRequest();

}  // namespace waylandbackend
