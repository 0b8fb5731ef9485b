// A failure that ends the program: a GUI program's stderr reaches nobody on Windows, so the line
// is shown in a message box as well (and still written, for a console or a log that catches it).
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/win32/Win32PointerConfinement.h"
#include "vcl/Platform.h"

namespace vcl {

void ReportFailure(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  // The box has to be reachable: a pointer confined to a corner could not press its button.
  ReleaseConfinementInForce();
  MessageBoxA(nullptr, line.c_str(), "kelpo", MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
}

}  // namespace vcl
