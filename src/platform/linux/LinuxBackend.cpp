// What the Linux backend defines for the program's entry: the backend, made on first use, on the
// road chosen here, once, at start. A Wayland compositor on WAYLAND_DISPLAY that offers what the
// toy needs is played on natively (platform/wayland); else the X server on DISPLAY, Xwayland
// included, through SDL (platform/sdl), saying in one line why not on the compositor when one was
// named. SDL_VIDEODRIVER, when set to another driver than Wayland's (x11 keeps the toy on Xwayland,
// tests ask for SDL's headless ones), sends the toy down SDL's road as it asks. The rest of what a
// backend defines (ReportFailure, ShowInformation, the system calls) is platform/posix's, shared
// with the null backend; the media are built into the program (media/Resources.cpp).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/posix/StandardDescriptors.h"
#include "platform/sdl/SdlPlatform.h"
#include "platform/sdl/SessionChoice.h"
#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandPlatform.h"
#include "vcl/Platform.h"

namespace {

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

std::unique_ptr<vcl::Platform> ChooseRoad() {
  const bool waylandAsked = Set("SDL_VIDEODRIVER") &&
                            sdlbackend::SameDriverName(std::getenv("SDL_VIDEODRIVER"), "wayland");
  const bool sdlAsked = Set("SDL_VIDEODRIVER") && !waylandAsked;
  std::string notWayland;
  if ((Set("WAYLAND_DISPLAY") || waylandAsked) && !sdlAsked) {
    try {
      return std::make_unique<waylandbackend::WaylandPlatform>(
          waylandbackend::WaylandConnection::Open());
    } catch (const waylandbackend::WaylandUnavailable& e) {
      // Asked for Wayland by name, the toy plays there or nowhere.
      if (waylandAsked) throw std::runtime_error(std::string("needs a display: ") + e.what());
      notWayland = e.what();
    }
  }
  try {
    auto x = std::make_unique<sdlbackend::SdlPlatform>();
    if (!notWayland.empty())
      std::fprintf(stderr, "kelpo: %s; playing through the X server on DISPLAY=%s\n",
                   notWayland.c_str(), std::getenv("DISPLAY"));
    return x;
  } catch (const std::runtime_error&) {
    if (notWayland.empty()) throw;
    throw std::runtime_error("needs a display: " + notWayland + ", and " +
                             sdlbackend::MissingXServer());
  }
}

}  // namespace

vcl::Platform& vcl::DefaultPlatform() {
  // Before SDL, X or Wayland open anything, so that none of their connections is fd 1 or 2.
  posixstdio::OpenClosedStandardDescriptors();
  static const std::unique_ptr<vcl::Platform> platform = ChooseRoad();
  return *platform;
}
