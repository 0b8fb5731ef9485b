#include "platform/sdl/SessionChoice.h"

#include <SDL.h>

#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "platform/sdl/plain/PlainSession.h"
#include "platform/sdl/wayland/WaylandSession.h"
#include "platform/sdl/x11/X11Session.h"
#include "platform/sdl/x11/XConnectionLoss.h"

namespace sdlbackend {
namespace {

constexpr std::string_view kX11 = "x11";
constexpr std::string_view kWayland = "wayland";

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) {
      return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

void PrepareVideoDrivers() {
  // Only the window systems, unless SDL_VIDEODRIVER says otherwise (x11 keeps the toy on
  // Xwayland): the console's KMS driver would take over the screen, and probing Wayland with no
  // compositor prints errors of its own. On a Wayland desktop the toy is a Wayland client.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, std::getenv("WAYLAND_DISPLAY") ? "wayland,x11" : "x11");
  EndProgramOnLostDisplay();
}

std::string MissingDisplay() {
  const char* display = std::getenv("DISPLAY");
  std::string x = display && *display ? "no X server answered on DISPLAY=" + std::string(display)
                                      : std::string("DISPLAY is not set");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!wayland || !*wayland) return x;
  return "no Wayland compositor answered on WAYLAND_DISPLAY=" + std::string(wayland) + ", and " + x;
}

std::unique_ptr<DisplaySession> ChooseSession() {
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string_view name = driver ? driver : "";
  if (name == kX11) return std::make_unique<X11Session>();
  if (name == kWayland) return std::make_unique<WaylandSession>();
  // SDL reports success on its headless drivers when no display can be opened. Those are only
  // taken when the environment names them, as tests do.
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (asked && SameName(asked, name)) return std::make_unique<PlainSession>();
  SDL_Quit();
  throw std::runtime_error("needs a display: " + MissingDisplay());
}

}  // namespace sdlbackend
