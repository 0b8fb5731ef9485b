// Lookup of the media that the build assembled into the program (see EmbeddedMedia.h).
#include "media/Resources.h"

#include "media/EmbeddedMedia.h"

namespace media {
namespace {

// Resource names compare without regard to case, as the Windows resource calls do, so that both
// builds find the same names.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

std::uint32_t Le32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// An icon resource on Windows is the image behind the .ico file's directory (its info header,
// palette, colour pixels and mask); give the same bytes here: the first directory entry's image.
std::optional<std::span<const std::uint8_t>> IconImage(std::span<const std::uint8_t> ico) {
  constexpr std::size_t kDirectory = 6, kEntry = 16;
  if (ico.size() < kDirectory + kEntry) return std::nullopt;
  const std::uint32_t size = Le32(ico, kDirectory + 8);
  const std::uint32_t offset = Le32(ico, kDirectory + 12);
  if (offset > ico.size() || size > ico.size() - offset) return std::nullopt;
  return ico.subspan(offset, size);
}

}  // namespace

std::optional<std::span<const std::uint8_t>> LookupResource(std::string_view name,
                                                            ResourceType type) {
  for (const EmbeddedFile& file : EmbeddedFiles()) {
    if (file.Type != type || !SameName(file.Name, name)) continue;
    const std::span<const std::uint8_t> bytes(file.Begin, file.End);
    if (type == ResourceType::Icon) return IconImage(bytes);
    return bytes;
  }
  return std::nullopt;
}

}  // namespace media
