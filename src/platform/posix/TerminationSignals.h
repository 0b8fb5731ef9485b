// SIGTERM and SIGINT at every moment of the program's life, on either display road.
//
// Until the window exists either signal ends the program at once, with the signal's default
// action: a start that hangs (a display server that accepts the connection but never answers, a
// compositor that never configures the window) must not swallow it. From then on the first one
// takes the road's close road (the window hidden at once, the pointer freed, the end 1.5 s later).
// A second one while that road is under way ends the program at once, as does the first one
// itself when the road has not ended the program within a few seconds (it can hang on a display
// server that stopped answering).
#pragma once

namespace posixsignals {

// How a road asks its event loop to close, called from the signal handler (async-signal-safe
// calls only). Returns whether the request was taken; one that was not ends the program at once.
using CloseRoad = bool (*)(int signal);

// Both signals end the program at once, whatever handlers a library has put in place (SDL's
// event subsystem installs its own). A signal the program was started with ignored stays ignored.
void EndAtOnceOnTerminationSignals();

// The window exists: the first signal from now on goes to `closeRoad`. Its handler is put back
// after that call, which may have reinstalled a handler of its own (SDL's does). A signal the
// program was started with ignored stays ignored.
void TakeCloseRoadOnTerminationSignals(CloseRoad closeRoad);

}  // namespace posixsignals
