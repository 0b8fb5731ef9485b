// Lookup of the media from the program's own resources (the resource script kelpo.rc.in).
#include <cstring>
#include <string>

#include "media/Resources.h"
#include "platform/win32/Win32Module.h"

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
