// Bounds-checked reading of little-endian fields, for the media readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace media {

// Reads fields front to back; every read names the field so that a file that ends too soon is
// reported as "<what>: file ends inside <field>" instead of being read past its end.
class ByteReader {
 public:
  ByteReader(std::span<const std::uint8_t> bytes, std::string_view what)
      : bytes_(bytes), what_(what) {}

  std::size_t Offset() const { return offset_; }
  std::size_t Remaining() const { return bytes_.size() - offset_; }

  std::uint8_t U8(std::string_view field);
  std::uint16_t U16(std::string_view field);
  std::uint32_t U32(std::string_view field);
  std::int32_t I32(std::string_view field);
  // The next n bytes as a view into the input.
  std::span<const std::uint8_t> Bytes(std::size_t n, std::string_view field);
  // Four characters, such as a chunk tag.
  std::string Tag(std::string_view field);

  [[noreturn]] void Fail(const std::string& message) const;

 private:
  void Need(std::size_t n, std::string_view field) const;

  std::span<const std::uint8_t> bytes_;
  std::string what_;
  std::size_t offset_ = 0;
};

// A four-character tag shown with unprintable bytes escaped, for error messages.
std::string PrintableTag(std::span<const std::uint8_t> tag);

}  // namespace media
