// Ends the program at once when its connection to the X server breaks.
//
// Xlib's default I/O-error handler calls exit(): the static backend's destructor then calls SDL
// and Xlib on the dead connection, where SDL's clean-up can loop for ever. The X server has
// already dropped the pointer grab and the window with the client, so there is nothing left to
// release: the handler says so in one line and leaves with _exit, running no destructor.
#pragma once

namespace sdlbackend {

// Installs the handler for every X connection of the process, SDL's and our own. Call it before
// the first connection is opened.
void EndProgramOnLostDisplay();

}  // namespace sdlbackend
