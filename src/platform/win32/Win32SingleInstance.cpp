#include "platform/win32/Win32SingleInstance.h"

#include <windows.h>

namespace vcl {

bool ClaimSingleInstance(const char* windowClass) {
  // "Local\": one per logon session, as the pointer and the screen are.
  HANDLE mutex = CreateMutexA(nullptr, FALSE, "Local\\KelpoPlaying");
  if (!mutex) return true;                                  // no way to tell: play
  if (GetLastError() != ERROR_ALREADY_EXISTS) return true;  // held until the process ends
  CloseHandle(mutex);
  if (HWND playing = FindWindowA(windowClass, nullptr)) {
    if (IsIconic(playing)) ShowWindow(playing, SW_RESTORE);
    // A program just started by the user may give the foreground away.
    SetForegroundWindow(playing);
  }
  return false;
}

}  // namespace vcl
