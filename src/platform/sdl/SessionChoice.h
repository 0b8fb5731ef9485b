// The one place that knows SDL's video drivers by name: which ones SDL may try, what must be in
// place before it connects, and which DisplaySession goes with the driver it opened.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/sdl/DisplaySession.h"

namespace sdlbackend {

// Whether two names of SDL's video drivers name the same one: SDL takes them in any case.
bool SameDriverName(std::string_view a, std::string_view b);

// Before SDL's video starts: sets the drivers SDL may try, in order (SDL_VIDEODRIVER, when set,
// decides instead), and installs what a session needs in place before the first connection to its
// display server (on X11, ending the program with one line when the connection breaks).
void PrepareVideoDrivers();

// The session for the driver SDL opened. SDL starts its headless drivers when no display
// answers: those are taken only when SDL_VIDEODRIVER names them, as tests do; otherwise this
// throws std::runtime_error(NoDisplayMessage()), after SDL_Quit.
std::unique_ptr<DisplaySession> ChooseSession();

// What to say when SDL's video did not start: the X server that did not answer ("needs a
// display: ..."), or the driver asked for by a name SDL does not know.
std::string NoDisplayMessage();
// The X server's part of it: "no X server answered on DISPLAY=...", or "DISPLAY is not set".
std::string MissingXServer();

}  // namespace sdlbackend
