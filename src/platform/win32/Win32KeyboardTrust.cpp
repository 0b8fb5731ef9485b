/*
 * Tells whether a window in front may lack the keyboard: only under Wine (detected by an export of
 * ntdll), and only when the X11 driver's "Managed" setting lets the window manager manage. That
 * setting is read from the program's own AppDefaults key first, then the driver-wide key; with
 * neither present it counts as managed.
 */
#include "platform/win32/Win32KeyboardTrust.h"

#include <windows.h>

namespace vcl {
namespace {

// Wine's ntdll exports its version; Windows' does not.
bool UnderWine() {
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

bool ReadManaged(const std::string& key, bool& managed) {
  char value[256] = "";
  DWORD size = sizeof value;
  // On a failed read, `managed` is left as it was, so the caller's default stands.
  if (RegGetValueA(HKEY_CURRENT_USER, key.c_str(), "Managed", RRF_RT_REG_SZ, nullptr, value,
                   &size) != ERROR_SUCCESS)
    return false;
  const char c = value[0];
  // Only the first character counts: "Yes", "true" or "1" give true, "N" or "false" give false.
  managed = c == 'y' || c == 'Y' || c == 't' || c == 'T' || c == '1';
  return true;
}

std::string ProgramFileName() {
  char path[MAX_PATH] = "";
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string name(path, length);
  const std::size_t slash = name.find_last_of("\\/");
  // For example, C:\Games\kelpo.exe gives kelpo.exe.
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace

bool WineLetsWindowManagerManage(const std::string& programFileName) {
  bool managed = true;
  if (!ReadManaged("Software\\Wine\\AppDefaults\\" + programFileName + "\\X11 Driver", managed))
    ReadManaged("Software\\Wine\\X11 Driver", managed);
  return managed;
}

bool ForegroundMayLackKeyboard() {
  return UnderWine() && WineLetsWindowManagerManage(ProgramFileName());
}

}  // namespace vcl
