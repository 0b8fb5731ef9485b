// The answer to --help or --version. A window program on Windows has no console of its own: its
// stdout reaches somebody only when it is redirected, so the text goes there if it is, else to the
// console of the command prompt that started the program, else into a message box.
#include <windows.h>

#include <cstdio>
#include <string>

#include "vcl/Platform.h"

namespace vcl {

void ShowInformation(const std::string& text) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out != nullptr && out != INVALID_HANDLE_VALUE && GetFileType(out) != FILE_TYPE_UNKNOWN) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
    return;
  }
  if (AttachConsole(ATTACH_PARENT_PROCESS)) {
    HANDLE console = CreateFileA("CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    if (console != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      WriteFile(console, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
      CloseHandle(console);
      FreeConsole();
      return;
    }
    FreeConsole();
  }
  MessageBoxA(nullptr, text.c_str(), "kelpo", MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
}

}  // namespace vcl
