#include "platform/sdl/x11/XConnectionLoss.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace sdlbackend {
namespace {

int LostDisplay(Display* /*display*/) {
  const char* name = std::getenv("DISPLAY");
  const std::string line = std::string("kelpo: lost the connection to the X server on DISPLAY=") +
                           (name ? name : "") + "\n";
  // write() and _exit(): nothing of the program's or the libraries' state is touched again.
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
  _exit(1);
}

}  // namespace

void EndProgramOnLostDisplay() {
  XSetIOErrorHandler(&LostDisplay);
}

}  // namespace sdlbackend
