// Small builders and raw-byte helpers shared by the media tests.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace media_test {

using Bytes = std::vector<std::uint8_t>;

std::uint16_t Le16(std::span<const std::uint8_t> b, std::size_t at);
std::uint32_t Le32(std::span<const std::uint8_t> b, std::size_t at);
void PutLe16(Bytes& b, std::size_t at, std::uint16_t v);
void PutLe32(Bytes& b, std::size_t at, std::uint32_t v);
void AppendLe16(Bytes& b, std::uint16_t v);
void AppendLe32(Bytes& b, std::uint32_t v);
std::string Text(std::span<const std::uint8_t> b, std::size_t at, std::size_t n);

// The bytes of assets/<name>, or an empty vector when it cannot be read.
Bytes ReadAsset(const std::string& name);
std::vector<std::string> AssetNames();

// A RIFF/WAVE file of the three chunks; an odd-length data chunk gets its zero pad byte.
Bytes MakeWave(const Bytes& format, std::uint32_t factSamples, const Bytes& data);
// The 16-byte basic format of 8-bit mono PCM, plus a zero extra-size word when `extra`.
Bytes PcmFormat(std::uint32_t rate, bool extra);

// A bitmap file of 24-bit pixels given top row first as 0xRRGGBB.
Bytes MakeBmp24(int width, int height, const std::vector<std::uint32_t>& pixels);
// A bitmap file of 8-bit indices given top row first, with the palette's colours as 0xRRGGBB.
Bytes MakeBmp8(int width, int height, const std::vector<std::uint8_t>& indices,
               const std::vector<std::uint32_t>& palette);

}  // namespace media_test
