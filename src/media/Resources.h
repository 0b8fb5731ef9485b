// Lookup of the media built into the program, by resource name and type.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace media {

enum class ResourceType {
  Wave,             // "WAVE": the sounds, IDR_WAVE1 .. IDR_WAVE14, IDR_WAVE_TCHA, _GATO, _CAO
  FormDescription,  // the stored window description, TFORM1
  Icon,             // MAINICON
};

// The bytes of the named resource, or nothing when the program holds no such resource.
std::optional<std::span<const std::uint8_t>> LookupResource(std::string_view name,
                                                            ResourceType type);

}  // namespace media
