// Reader of MPEG audio frame headers, to check a stream before it reaches the decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace media {

enum class MpegVersion { kMpeg1, kMpeg2, kMpeg25 };

struct MpegFrameHeader {
  MpegVersion Version = MpegVersion::kMpeg1;
  int Layer = 0;        // 1, 2 or 3
  bool HasCrc = false;  // the protection bit is clear: a 16-bit CRC follows the header
  std::uint32_t BitrateKbps = 0;
  std::uint32_t SampleRate = 0;
  bool Padding = false;
  bool Mono = false;  // channel mode 3
  std::size_t FrameBytes = 0;
  std::uint32_t SamplesPerFrame = 0;
};

struct MpegFrame {
  std::size_t Offset = 0;
  MpegFrameHeader Header;
};

// Decodes the 4-byte header at the front of `bytes`. Throws MediaError for a missing sync word or
// a reserved or free-format field.
MpegFrameHeader ReadMpegFrameHeader(std::span<const std::uint8_t> bytes);

// Splits a stream into its frames. The stream must be whole frames back to back: a frame that runs
// past the end, or bytes that are not a frame, throw MediaError naming the frame and its offset.
std::vector<MpegFrame> ReadMpegFrames(std::span<const std::uint8_t> stream);

}  // namespace media
