#include "platform/sdl/SessionChoice.h"

#include <SDL.h>

#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "platform/sdl/plain/PlainSession.h"
#include "platform/sdl/x11/X11Session.h"
#include "platform/sdl/x11/XConnectionLoss.h"

namespace sdlbackend {
namespace {

constexpr std::string_view kX11 = "x11";

// The names of SDL_VIDEODRIVER (SDL takes a comma-separated list) that this SDL has no driver for;
// every name when none is known, empty when one is.
std::string UnknownAskedDrivers(std::string_view asked) {
  bool anyKnown = false;
  std::string unknown;
  while (!asked.empty()) {
    const std::size_t comma = asked.find(',');
    const std::string_view name = asked.substr(0, comma);
    asked = comma == std::string_view::npos ? std::string_view() : asked.substr(comma + 1);
    bool known = false;
    for (int i = 0; i < SDL_GetNumVideoDrivers() && !known; ++i) {
      const char* driver = SDL_GetVideoDriver(i);
      known = driver && SameDriverName(name, driver);
    }
    anyKnown = anyKnown || known;
    if (!known) unknown += (unknown.empty() ? "" : ", ") + std::string(name);
  }
  return anyKnown ? std::string() : unknown;
}

std::string KnownDrivers() {
  std::string names;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    if (const char* driver = SDL_GetVideoDriver(i))
      names += (names.empty() ? "" : ", ") + std::string(driver);
  }
  return names;
}

}  // namespace

bool SameDriverName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) {
      return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

void PrepareVideoDrivers() {
  // X11 alone, unless SDL_VIDEODRIVER says otherwise (the headless drivers tests ask for): the
  // console's KMS driver would take over the screen. A Wayland compositor is the Wayland
  // backend's (platform/wayland), never SDL's video; SDL comes in only when none can be played on,
  // and then through the X server, Xwayland included.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  EndProgramOnLostDisplay();
}

std::string NoDisplayMessage() {
  // A driver asked for by a name SDL does not know is not a missing display: the X server or the
  // compositor may be right there.
  if (const char* asked = std::getenv("SDL_VIDEODRIVER"); asked && *asked) {
    const std::string unknown = UnknownAskedDrivers(asked);
    if (!unknown.empty()) {
      return "SDL_VIDEODRIVER=" + std::string(asked) +
             " asks for a video driver SDL does not have (" + unknown + "; it has " +
             KnownDrivers() + ")";
    }
  }
  return "needs a display: " + MissingXServer();
}

std::string MissingXServer() {
  const char* display = std::getenv("DISPLAY");
  return display && *display ? "no X server answered on DISPLAY=" + std::string(display)
                             : std::string("DISPLAY is not set");
}

std::unique_ptr<DisplaySession> ChooseSession() {
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string_view name = driver ? driver : "";
  if (name == kX11) return std::make_unique<X11Session>();
  // SDL reports success on its headless drivers when no display can be opened. Those are only
  // taken when the environment names them, as tests do.
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (asked && SameDriverName(asked, name)) return std::make_unique<PlainSession>();
  SDL_Quit();
  throw std::runtime_error(NoDisplayMessage());
}

}  // namespace sdlbackend
