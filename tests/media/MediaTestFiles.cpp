/*
 * Gives the media tests little-endian reads and writes on byte vectors, access to the asset files,
 * and builders for WAVE and bitmap files. The Put functions overwrite bytes that must already
 * exist, while the Append functions first grow the vector and then write into the new tail through
 * them. MakeWave lays out chunks with AppendChunk and patches the RIFF length last. The bitmap
 * builders start from BmpHeaders and then write rows bottom first, each padded to a multiple of
 * four bytes.
 */
#include "MediaTestFiles.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace media_test {

// Low byte first: bytes 0x34, 0x12 give 0x1234. Both b[at] and b[at + 1] must lie inside b.
std::uint16_t Le16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
// Two 16-bit reads, with the half at `at` as the low 16 bits.
std::uint32_t Le32(std::span<const std::uint8_t> b, std::size_t at) {
  return Le16(b, at) | static_cast<std::uint32_t>(Le16(b, at + 2)) << 16;
}
// Nothing grows b here, so it must already hold at + 2 bytes.
void PutLe16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void PutLe32(Bytes& b, std::size_t at, std::uint32_t v) {
  PutLe16(b, at, static_cast<std::uint16_t>(v));
  PutLe16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}
// Grows by two and writes into the two new bytes at the end.
void AppendLe16(Bytes& b, std::uint16_t v) {
  b.resize(b.size() + 2);
  PutLe16(b, b.size() - 2, v);
}
void AppendLe32(Bytes& b, std::uint32_t v) {
  b.resize(b.size() + 4);
  PutLe32(b, b.size() - 4, v);
}
// Copies n bytes starting at `at`; on a WAVE file built here, Text(f, 8, 4) gives "WAVE".
std::string Text(std::span<const std::uint8_t> b, std::size_t at, std::size_t n) {
  return std::string(b.begin() + at, b.begin() + at + n);
}

// A file that cannot be opened leaves the stream failed, so the iterators read nothing and the
// result is empty.
Bytes ReadAsset(const std::string& name) {
  std::ifstream in(std::filesystem::path(KELPO_ASSETS_DIR) / name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sorted so the order of names does not depend on the order the directory listing returns them in.
std::vector<std::string> AssetNames() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(KELPO_ASSETS_DIR)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

namespace {
// Writes the four tag characters, the body length, the body, and a zero pad when the length is
// odd; the length field leaves the pad out.
void AppendChunk(Bytes& file, const char* tag, const Bytes& body) {
  file.insert(file.end(), tag, tag + 4);
  AppendLe32(file, static_cast<std::uint32_t>(body.size()));
  file.insert(file.end(), body.begin(), body.end());
  if (body.size() % 2) file.push_back(0);
}
}  // namespace

Bytes MakeWave(const Bytes& format, std::uint32_t factSamples, const Bytes& data) {
  // The RIFF length stays zero until every chunk is in.
  Bytes file = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  AppendChunk(file, "fmt ", format);
  Bytes fact;
  AppendLe32(fact, factSamples);
  AppendChunk(file, "fact", fact);
  AppendChunk(file, "data", data);
  // The RIFF length counts everything after its own field: the file size minus the 8 bytes of
  // "RIFF" and the length.
  PutLe32(file, 4, static_cast<std::uint32_t>(file.size() - 8));
  return file;
}

// With one byte per sample, bytes per second equal the rate. The body is 16 bytes, or 18 with
// `extra`.
Bytes PcmFormat(std::uint32_t rate, bool extra) {
  Bytes f;
  AppendLe16(f, 1);  // PCM
  AppendLe16(f, 1);  // mono
  AppendLe32(f, rate);
  AppendLe32(f, rate);  // bytes per second
  AppendLe16(f, 1);     // block align
  AppendLe16(f, 8);     // bits per sample
  if (extra) AppendLe16(f, 0);
  return f;
}

namespace {
Bytes BmpHeaders(int width, int height, int bits, std::uint32_t paletteEntries,
                 std::uint32_t pixelBytes) {
  // A 14-byte file header plus the 40-byte info header make 54, and the palette of 4 bytes per
  // entry follows, so a 2-entry palette puts the pixels at 62.
  const std::uint32_t offset = 54 + 4 * paletteEntries;
  Bytes b = {'B', 'M'};
  AppendLe32(b, offset + pixelBytes);
  AppendLe32(b, 0);
  AppendLe32(b, offset);
  AppendLe32(b, 40);
  AppendLe32(b, static_cast<std::uint32_t>(width));
  // A positive height marks rows stored bottom first, which is how both builders write them.
  AppendLe32(b, static_cast<std::uint32_t>(height));
  AppendLe16(b, 1);
  AppendLe16(b, static_cast<std::uint16_t>(bits));
  AppendLe32(b, 0);  // no compression
  AppendLe32(b, pixelBytes);
  AppendLe32(b, 0);
  AppendLe32(b, 0);
  AppendLe32(b, paletteEntries);
  AppendLe32(b, 0);
  return b;
}
}  // namespace

Bytes MakeBmp24(int width, int height, const std::vector<std::uint32_t>& pixels) {
  // Each row is rounded up to four bytes: width 3 gives 9 bytes, padded to 12.
  const int stride = (width * 3 + 3) / 4 * 4;
  Bytes b = BmpHeaders(width, height, 24, 0, static_cast<std::uint32_t>(stride * height));
  // Rows go out bottom row first, each pixel as blue, green, red.
  for (int y = height - 1; y >= 0; --y) {
    Bytes row;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t c = pixels[y * width + x];
      row.insert(row.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                             static_cast<std::uint8_t>(c >> 16)});
    }
    row.resize(stride, 0);
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

Bytes MakeBmp8(int width, int height, const std::vector<std::uint8_t>& indices,
               const std::vector<std::uint32_t>& palette) {
  // One byte per index, so width 5 gives a stride of 8.
  const int stride = (width + 3) / 4 * 4;
  Bytes b = BmpHeaders(width, height, 8, static_cast<std::uint32_t>(palette.size()),
                       static_cast<std::uint32_t>(stride * height));
  // Each palette entry is stored as blue, green, red, then a zero byte.
  for (const std::uint32_t c : palette) {
    b.insert(b.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                       static_cast<std::uint8_t>(c >> 16), 0});
  }
  for (int y = height - 1; y >= 0; --y) {
    // Copies row y of the top-first indices, so `indices` must hold width * height entries.
    Bytes row(indices.begin() + y * width, indices.begin() + (y + 1) * width);
    row.resize(stride, 0);
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

}  // namespace media_test
