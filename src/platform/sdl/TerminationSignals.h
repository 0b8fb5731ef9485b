// SIGTERM and SIGINT at every moment of the program's life.
//
// SDL turns both signals into an SDL_QUIT event that the event loop reads later: the program's
// close road, which releases the pointer and ends the program 1.5 s after hiding its window. Until
// the window exists there is no loop to read that event, and a start that hangs (an X server that
// accepts the connection but never answers) would swallow the signal for ever. So, before the
// window exists, either signal ends the program at once with the signal's default action; from
// then on the first one takes SDL's close road, and a second one while that road is under way ends
// the program at once, as does the first one itself when the road has not ended the program within
// a few seconds (it can hang on an X server that stopped answering).
#pragma once

namespace sdlbackend {

// Call after SDL's event subsystem has installed its handlers and before SDL opens the display.
// A signal the program was started with ignored stays ignored.
void EndAtOnceOnTerminationSignals();

// The window exists: the first signal from now on is SDL's close request.
void TakeCloseRoadOnTerminationSignals();

// Threads of our own block both signals: platform/posix/ThreadSignals.h.

}  // namespace sdlbackend
