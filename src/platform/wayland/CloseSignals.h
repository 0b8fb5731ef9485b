// SIGTERM and SIGINT on the Wayland road, where no SDL event loop turns them into a close request.
//
// Until the window exists either signal ends the program at once (their default action: a start
// that hangs on a compositor that never configures the window must not swallow them). From then on
// the first one is the close request, which the event loop reads from a pipe it polls: the close
// road (the window hidden at once, the pointer freed, the end 1.5 s later). A second one while that
// road is under way ends the program at once, as does the first one itself when the road has not
// ended the program within a few seconds.
#pragma once

namespace waylandbackend {

// The window exists: the first signal from now on asks the window to close. Returns the pipe's
// end to poll (readable once a signal came), or -1 where no pipe could be made (the signals then
// keep ending the program at once). A signal the program was started with ignored stays ignored.
int TakeCloseRoadOnTerminationSignals();

// Whether a signal asked to close since the last call (emptying the pipe).
bool TakeCloseRequest();

}  // namespace waylandbackend
