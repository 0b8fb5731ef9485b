/*
 * Turns the bytes of a Windows bitmap into a BmpImage, and peels the window description's wrapping
 * off a stored picture. ReadBmp reads the 14-byte file header and the 40-byte info header through
 * a ByteReader. It then checks every field before touching the pixels, reads the palette for 8-bit
 * pictures, and turns the bottom-up rows into top-first 0x00RRGGBB colours. Every rejection goes
 * through ByteReader::Fail, so the caller sees a MediaError prefixed "BMP" or "picture data".
 */
#include "media/BmpFile.h"

#include <string>
#include <string_view>

#include "media/ByteReader.h"

namespace media {
namespace {

// Formats a count or field value for the error messages.
std::string N(std::uint64_t v) {
  return std::to_string(v);
}

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::uint32_t kInfoHeaderBytes = 40;
// Far beyond any picture of the program; keeps every size computation small and exact.
constexpr std::int32_t kMaxSide = 16384;

}  // namespace

BmpImage ReadBmp(std::span<const std::uint8_t> file) {
  ByteReader r(file, "BMP");
  const auto magic = r.Bytes(2, "the file header");
  if (magic[0] != 'B' || magic[1] != 'M') r.Fail("not a bitmap file (no \"BM\" signature)");
  const std::uint32_t fileSize = r.U32("the file header");
  // The declared size must equal the real size exactly; a longer file is rejected as well as a
  // shorter one.
  if (fileSize != file.size()) {
    r.Fail("header declares a " + N(fileSize) + "-byte file but it has " + N(file.size()) +
           " bytes");
  }
  r.U16("the file header");  // two reserved words
  r.U16("the file header");
  const std::uint32_t pixelOffset = r.U32("the file header");

  const std::uint32_t infoSize = r.U32("the info header");
  if (infoSize != kInfoHeaderBytes) {
    r.Fail("info header of " + N(infoSize) + " bytes (40 expected)");
  }
  BmpImage image;
  image.Width = r.I32("the info header");
  image.Height = r.I32("the info header");
  const std::uint16_t planes = r.U16("the info header");
  image.BitsPerPixel = r.U16("the info header");
  const std::uint32_t compression = r.U32("the info header");
  const std::uint32_t imageSize = r.U32("the info header");
  r.I32("the info header");  // horizontal and vertical resolution: not used for drawing
  r.I32("the info header");
  const std::uint32_t coloursUsed = r.U32("the info header");
  r.U32("the info header");  // important colours: not used

  // Width must be 1 to 16384. Height is first bounded to ±16384, then negative heights are turned
  // away, so only 1 to 16384 gets through.
  if (image.Width <= 0 || image.Width > kMaxSide) r.Fail("width " + std::to_string(image.Width));
  if (image.Height == 0 || image.Height > kMaxSide || image.Height < -kMaxSide) {
    r.Fail("height " + std::to_string(image.Height));
  }
  if (image.Height < 0) r.Fail("rows stored top-down (negative height): only bottom-up is read");
  if (planes != 1) r.Fail(N(planes) + " planes (1 expected)");
  if (image.BitsPerPixel != 8 && image.BitsPerPixel != 24) {
    r.Fail(N(image.BitsPerPixel) + " bits per pixel (8 or 24 expected)");
  }
  if (compression != 0) r.Fail("compression " + N(compression) + " (only uncompressed is read)");

  const std::uint64_t width = static_cast<std::uint64_t>(image.Width);
  const std::uint64_t height = static_cast<std::uint64_t>(image.Height);
  // Each row is padded to a multiple of 4 bytes.
  const std::uint64_t stride = (width * image.BitsPerPixel / 8 + 3) / 4 * 4;
  const std::uint64_t pixelBytes = stride * height;
  // Zero in the image size field means it was not given and is accepted; any other value must
  // match the padded rows exactly.
  if (imageSize != 0 && imageSize != pixelBytes) {
    r.Fail("image size field " + N(imageSize) + " does not match the " + N(pixelBytes) +
           " bytes of padded rows");
  }

  std::uint32_t paletteCount = 0;
  if (image.BitsPerPixel == 8) {
    // Zero colours used stands for a full 256-entry palette.
    paletteCount = coloursUsed == 0 ? 256 : coloursUsed;
    if (paletteCount > 256) r.Fail("palette of " + N(coloursUsed) + " entries (at most 256)");
  } else if (coloursUsed != 0) {
    r.Fail("a 24-bit picture with a palette of " + N(coloursUsed) + " entries");
  }
  // The palette sits right after the two headers, 4 bytes per entry. A full palette ends at 14 +
  // 40 + 1024 = 1078.
  const std::uint64_t paletteEnd = kFileHeaderBytes + kInfoHeaderBytes + 4ull * paletteCount;
  if (pixelOffset < paletteEnd) {
    r.Fail("pixel data at byte " + N(pixelOffset) +
           " overlaps the headers and palette, which end at " + N(paletteEnd));
  }
  // The offset is tested first so that file.size() - pixelOffset cannot wrap around below zero.
  if (pixelOffset > file.size() || pixelBytes > file.size() - pixelOffset) {
    r.Fail("pixel data at byte " + N(pixelOffset) + " of " + N(pixelBytes) +
           " bytes runs past the end of the " + N(file.size()) + "-byte file");
  }

  // Zeroed, so that entries past paletteCount hold no stray values; pixels that name them are
  // rejected below anyway.
  std::uint32_t palette[256] = {};
  for (std::uint32_t i = 0; i < paletteCount; ++i) {
    const auto bgrx = file.subspan(kFileHeaderBytes + kInfoHeaderBytes + 4 * i, 4);
    // Entries are stored blue, green, red, unused. For example, bytes 10 20 30 00 become
    // 0x00302010.
    palette[i] = static_cast<std::uint32_t>(bgrx[2]) << 16 | bgrx[1] << 8 | bgrx[0];
  }

  // At most 16384 × 16384 entries, so width * height cannot overflow.
  image.Pixels.resize(width * height);
  const auto rows = file.subspan(pixelOffset, pixelBytes);
  for (std::uint64_t y = 0; y < height; ++y) {
    // Rows run bottom-up: the first stored row is the picture's last.
    const auto row = rows.subspan((height - 1 - y) * stride, stride);
    std::uint32_t* out = &image.Pixels[y * width];
    for (std::uint64_t x = 0; x < width; ++x) {
      if (image.BitsPerPixel == 24) {
        const auto bgr = row.subspan(3 * x, 3);
        out[x] = static_cast<std::uint32_t>(bgr[2]) << 16 | bgr[1] << 8 | bgr[0];
      } else {
        const std::uint8_t index = row[x];
        // An index at or beyond the palette's length fails the whole picture, naming the pixel in
        // top-first coordinates.
        if (index >= paletteCount) {
          r.Fail("pixel (" + N(x) + ", " + N(y) + ") uses palette entry " + N(index) + " of a " +
                 N(paletteCount) + "-entry palette");
        }
        out[x] = palette[index];
      }
    }
  }
  return image;
}

// Accepts only the exact class name "TBitmap", and a length equal to every byte that follows. The
// returned span views into data, so it is valid only while data is.
std::span<const std::uint8_t> UnwrapPictureData(std::span<const std::uint8_t> data) {
  ByteReader r(data, "picture data");
  constexpr std::string_view kClass = "TBitmap";
  const std::uint8_t nameLength = r.U8("the class name");
  const auto name = r.Bytes(nameLength, "the class name");
  // Compared byte for byte, so case matters and no terminator is expected.
  if (std::string_view(reinterpret_cast<const char*>(name.data()), name.size()) != kClass) {
    r.Fail("picture class \"" + PrintableTag(name) + "\" is not \"TBitmap\"");
  }
  const std::uint32_t length = r.U32("the bitmap's length");
  if (length != r.Remaining()) {
    r.Fail("bitmap length " + N(length) + " but " + N(r.Remaining()) + " bytes follow");
  }
  return r.Bytes(length, "the bitmap");
}

}  // namespace media
