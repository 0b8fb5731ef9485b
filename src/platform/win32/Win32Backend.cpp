// Everything the Windows backend defines for the framework and the program, in one object: the
// backend, the failure report, the answer to --help, the lookup of the media in the program's own
// resources, the module instance. The entry names the first three, so the linker takes this object
// and with it what the framework and the media readers ask for later on the link line.
//
// No vcl/WinApi.h here: it declares the system calls over the framework's own types, which clash
// with the declarations of windows.h.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "media/Resources.h"
#include "platform/win32/Win32Module.h"
#include "platform/win32/Win32Platform.h"
#include "platform/win32/Win32PointerConfinement.h"
#include "vcl/Platform.h"

namespace vcl {

void* HInstance = &__ImageBase;

Platform& DefaultPlatform() {
  return Win32PlayWindowPlatform();
}

// A failure that ends the program: a GUI program's stderr reaches nobody on Windows, so the line
// is shown in a message box as well (and still written, for a console or a log that catches it).
void ReportFailure(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  // The box has to be reachable: a pointer confined to a corner could not press its button.
  ReleaseConfinementInForce();
  MessageBoxA(nullptr, line.c_str(), "kelpo", MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
}

// The answer to --help or --version. A window program on Windows has no console of its own: its
// stdout reaches somebody only when it is redirected, so the text goes there if it is, else to the
// console of the command prompt that started the program, else into a message box.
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

// The media, from the program's own resources (the resource script kelpo.rc.in).
namespace media {
namespace {

std::optional<std::span<const std::uint8_t>> ResourceBytes(HMODULE module, HRSRC found) {
  if (!found) return std::nullopt;
  HGLOBAL loaded = LoadResource(module, found);
  if (!loaded) return std::nullopt;
  // Resources are mapped with the image: the bytes stay valid for the whole run.
  const void* bytes = LockResource(loaded);
  const DWORD size = SizeofResource(module, found);
  if (!bytes) return std::nullopt;
  return std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(bytes), size);
}

// A group icon resource is a directory (GRPICONDIR); each entry names an RT_ICON resource by id.
#pragma pack(push, 2)
struct IconDirectoryEntry {
  BYTE Width, Height, ColorCount, Reserved;
  WORD Planes, BitCount;
  DWORD BytesInRes;
  WORD Id;
};
#pragma pack(pop)
constexpr std::size_t kIconDirectoryHeader = 6;  // reserved, type, count: three WORDs

// The image of the group's first entry: a BITMAPINFOHEADER of doubled height, the palette, the
// colour pixels and the 1-bit mask, as an .ico file holds it behind its directory.
std::optional<std::span<const std::uint8_t>> IconImage(HMODULE module, const char* name) {
  const auto group = ResourceBytes(module, FindResourceA(module, name, RT_GROUP_ICON));
  if (!group || group->size() < kIconDirectoryHeader + sizeof(IconDirectoryEntry)) {
    return std::nullopt;
  }
  const WORD count = static_cast<WORD>((*group)[4] | ((*group)[5] << 8));
  if (count == 0) return std::nullopt;
  IconDirectoryEntry entry;
  std::memcpy(&entry, group->data() + kIconDirectoryHeader, sizeof(entry));
  return ResourceBytes(module, FindResourceA(module, MAKEINTRESOURCEA(entry.Id), RT_ICON));
}

}  // namespace

std::optional<std::span<const std::uint8_t>> LookupResource(std::string_view name,
                                                            ResourceType type) {
  HMODULE module = ProgramInstance();
  const std::string key(name);  // the resource calls want a terminated string
  switch (type) {
    case ResourceType::Wave:
      return ResourceBytes(module, FindResourceA(module, key.c_str(), "WAVE"));
    case ResourceType::FormDescription:
      return ResourceBytes(module, FindResourceA(module, key.c_str(), RT_RCDATA));
    case ResourceType::Icon:
      return IconImage(module, key.c_str());
  }
  return std::nullopt;
}

}  // namespace media
