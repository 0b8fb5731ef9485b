// What the SDL backend defines for the program's entry: the backend, made on first use. The rest
// of what a backend defines (ReportFailure, ShowInformation, the system calls) is platform/posix's,
// shared with the null backend; the media are built into the program (media/Resources.cpp).
#include "platform/posix/StandardDescriptors.h"
#include "platform/sdl/SdlPlatform.h"

vcl::Platform& vcl::DefaultPlatform() {
  // Before SDL, X or Wayland open anything, so that none of their connections is fd 1 or 2.
  posixstdio::OpenClosedStandardDescriptors();
  static sdlbackend::SdlPlatform platform;
  return platform;
}
