/*
 * Holds the bodies of ByteReader's reads. Each read first calls Need, which throws a MediaError
 * prefixed with the reader's name when too few bytes remain, so offset_ moves only after a
 * successful check. Multi-byte fields are put together little-endian.
 */
#include "media/ByteReader.h"

#include <cstdio>

#include "media/MediaError.h"

namespace media {

void ByteReader::Fail(const std::string& message) const {
  throw MediaError(what_ + ": " + message);
}

// Compared against Remaining() rather than offset_ + n, so a huge n cannot wrap the sum.
void ByteReader::Need(std::size_t n, std::string_view field) const {
  if (n > Remaining()) {
    Fail("file ends inside " + std::string(field) + " (at byte " + std::to_string(offset_) +
         " of " + std::to_string(bytes_.size()) + ")");
  }
}

std::uint8_t ByteReader::U8(std::string_view field) {
  Need(1, field);
  return bytes_[offset_++];
}

std::uint16_t ByteReader::U16(std::string_view field) {
  Need(2, field);
  // Low byte first: bytes 34 12 give 0x1234.
  const auto v = static_cast<std::uint16_t>(bytes_[offset_] | bytes_[offset_ + 1] << 8);
  offset_ += 2;
  return v;
}

std::uint32_t ByteReader::U32(std::string_view field) {
  Need(4, field);
  const std::uint32_t v = static_cast<std::uint32_t>(bytes_[offset_]) |
                          static_cast<std::uint32_t>(bytes_[offset_ + 1]) << 8 |
                          static_cast<std::uint32_t>(bytes_[offset_ + 2]) << 16 |
                          static_cast<std::uint32_t>(bytes_[offset_ + 3]) << 24;
  offset_ += 4;
  return v;
}

std::int32_t ByteReader::I32(std::string_view field) {
  // Reinterprets the 32 bits as signed: FF FF FF FF reads as -1.
  return static_cast<std::int32_t>(U32(field));
}

std::span<const std::uint8_t> ByteReader::Bytes(std::size_t n, std::string_view field) {
  Need(n, field);
  // A view into the caller's bytes, not a copy.
  const auto view = bytes_.subspan(offset_, n);
  offset_ += n;
  return view;
}

std::string ByteReader::Tag(std::string_view field) {
  return PrintableTag(Bytes(4, field));
}

std::string PrintableTag(std::span<const std::uint8_t> tag) {
  std::string out;
  for (const std::uint8_t c : tag) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      // A byte such as 0x01 becomes the four characters \x01; with the terminator this fits in
      // hex[8].
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace media
