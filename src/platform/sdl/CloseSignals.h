// SIGTERM and SIGINT on SDL's road: the close road is SDL's own. SDL turns both signals into an
// SDL_QUIT event that the event loop reads later, and the program's close road follows it. The
// rule of the first and the second signal is platform/posix/TerminationSignals.h.
#pragma once

namespace sdlbackend {

// Call after SDL's event subsystem has installed its handlers and before SDL opens the display:
// until the window exists there is no loop to read SDL's event.
void EndAtOnceOnTerminationSignals();

// The window exists: the first signal from now on is SDL's close request.
void TakeCloseRoadOnTerminationSignals();

// Threads of our own block both signals: platform/posix/ThreadSignals.h.

}  // namespace sdlbackend
