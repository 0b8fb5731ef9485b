#include "platform/win32/Win32KeyboardTrust.h"

#include <windows.h>

#include <string>

namespace vcl {
namespace {

// Wine's ntdll exports its version; Windows' does not.
bool UnderWine() {
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// Wine's X11 driver reads its "Managed" setting from the program's own key first, then from the
// driver's: a value starting with y, t or 1 (or none at all) lets the window manager manage.
bool ReadManaged(const std::string& key, bool& managed) {
  char value[16] = "";
  DWORD size = sizeof value;
  if (RegGetValueA(HKEY_CURRENT_USER, key.c_str(), "Managed", RRF_RT_REG_SZ, nullptr, value,
                   &size) != ERROR_SUCCESS)
    return false;
  const char c = value[0];
  managed = c == 'y' || c == 'Y' || c == 't' || c == 'T' || c == '1';
  return true;
}

std::string ProgramFileName() {
  char path[MAX_PATH] = "";
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string name(path, length);
  const std::size_t slash = name.find_last_of("\\/");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace

bool ForegroundMayLackKeyboard() {
  if (!UnderWine()) return false;
  bool managed = true;
  if (!ReadManaged("Software\\Wine\\AppDefaults\\" + ProgramFileName() + "\\X11 Driver", managed))
    ReadManaged("Software\\Wine\\X11 Driver", managed);
  return managed;
}

}  // namespace vcl
