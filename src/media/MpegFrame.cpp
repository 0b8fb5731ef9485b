/*
 * Parses MPEG audio frame headers and walks a stream frame by frame. ReadMpegFrameHeader decodes
 * version, layer, CRC bit, bitrate, sample rate, padding and channel mode from four bytes, then
 * derives the frame length from them. ReadMpegFrames calls it at each offset and steps forward by
 * that length. It rewraps any header error so the message names the frame's number and byte
 * offset.
 */
#include "media/MpegFrame.h"

#include <string>

#include "media/MediaError.h"

namespace media {
namespace {

// Bitrates in kbit/s by index 1..14 (0 is free format, 15 is reserved).
constexpr std::uint16_t kMpeg1Layer1[15] = {0,   32,  64,  96,  128, 160, 192, 224,
                                            256, 288, 320, 352, 384, 416, 448};
constexpr std::uint16_t kMpeg1Layer2[15] = {0,   32,  48,  56,  64,  80,  96, 112,
                                            128, 160, 192, 224, 256, 320, 384};
constexpr std::uint16_t kMpeg1Layer3[15] = {0,   32,  40,  48,  56,  64,  80, 96,
                                            112, 128, 160, 192, 224, 256, 320};
constexpr std::uint16_t kMpeg2Layer1[15] = {0,   32,  48,  56,  64,  80,  96, 112,
                                            128, 144, 160, 176, 192, 224, 256};
constexpr std::uint16_t kMpeg2Layer23[15] = {0,  8,  16, 24,  32,  40,  48, 56,
                                             64, 80, 96, 112, 128, 144, 160};

[[noreturn]] void Fail(const std::string& what) {
  throw MediaError("MPEG audio: " + what);
}

}  // namespace

MpegFrameHeader ReadMpegFrameHeader(std::span<const std::uint8_t> b) {
  if (b.size() < 4) Fail("a frame header needs 4 bytes, " + std::to_string(b.size()) + " left");
  // The sync word needs all eleven leading bits set: the whole first byte and the top three bits
  // of the second.
  if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0) Fail("no frame sync word");
  MpegFrameHeader h;
  // Version bits 0, 2 and 3 map to MPEG 2.5, 2 and 1; the value 1 is reserved.
  switch ((b[1] >> 3) & 3) {
    case 0:
      h.Version = MpegVersion::kMpeg25;
      break;
    case 2:
      h.Version = MpegVersion::kMpeg2;
      break;
    case 3:
      h.Version = MpegVersion::kMpeg1;
      break;
    default:
      Fail("reserved version bits");
  }
  const int layerBits = (b[1] >> 1) & 3;
  if (layerBits == 0) Fail("reserved layer bits");
  // Layer bits count down: bits 3 give Layer 1, and bits 1 give Layer 3.
  h.Layer = 4 - layerBits;
  h.HasCrc = (b[1] & 1) == 0;
  const int bitrateIndex = b[2] >> 4;
  if (bitrateIndex == 0) Fail("free-format bitrate");
  if (bitrateIndex == 15) Fail("reserved bitrate index");
  const bool mpeg1 = h.Version == MpegVersion::kMpeg1;
  // MPEG 2 and 2.5 share their tables, and their Layers 2 and 3 share a single table.
  const std::uint16_t* table = mpeg1 ? (h.Layer == 1   ? kMpeg1Layer1
                                        : h.Layer == 2 ? kMpeg1Layer2
                                                       : kMpeg1Layer3)
                                     : (h.Layer == 1 ? kMpeg2Layer1 : kMpeg2Layer23);
  h.BitrateKbps = table[bitrateIndex];
  const int rateIndex = (b[2] >> 2) & 3;
  if (rateIndex == 3) Fail("reserved sample rate index");
  constexpr std::uint32_t kRates[3] = {44100, 48000, 32000};
  // MPEG 2 halves the MPEG 1 rates and MPEG 2.5 quarters them, so index 0 gives 44100, 22050 or
  // 11025 Hz.
  h.SampleRate = kRates[rateIndex] / (mpeg1 ? 1 : h.Version == MpegVersion::kMpeg2 ? 2 : 4);
  h.Padding = (b[2] >> 1) & 1;
  h.Mono = (b[3] >> 6) == 3;
  const std::uint32_t bitrate = h.BitrateKbps * 1000;
  if (h.Layer == 1) {
    h.SamplesPerFrame = 384;
    // Layer 1 counts in 4-byte slots. At 128 kbit/s and 44100 Hz, 12 * 128000 / 44100 = 34 slots,
    // which is 136 bytes unpadded.
    h.FrameBytes = (12 * bitrate / h.SampleRate + h.Padding) * 4;
  } else {
    // Layer 3 frames of MPEG 2 and 2.5 hold 576 samples; the other Layer 2 and 3 frames hold 1152.
    // For MPEG 1 Layer 3 at 128 kbit/s and 44100 Hz, 144 * 128000 / 44100 = 417 bytes, or 418 with
    // padding.
    h.SamplesPerFrame = (h.Layer == 3 && !mpeg1) ? 576 : 1152;
    // A frame holds SamplesPerFrame / 8 bytes per bit/s of bitrate per sample rate.
    h.FrameBytes = h.SamplesPerFrame / 8 * bitrate / h.SampleRate + h.Padding;
  }
  return h;
}

std::vector<MpegFrame> ReadMpegFrames(std::span<const std::uint8_t> stream) {
  std::vector<MpegFrame> frames;
  std::size_t at = 0;
  while (at < stream.size()) {
    const std::string where =
        "frame " + std::to_string(frames.size() + 1) + " at byte " + std::to_string(at);
    MpegFrameHeader h;
    try {
      h = ReadMpegFrameHeader(stream.subspan(at));
    } catch (const MediaError& e) {
      // Strips the prefix that the inner Fail added, so the rethrown message carries the prefix
      // once, ahead of the frame's place.
      Fail(where + ": " + std::string(e.what()).substr(sizeof("MPEG audio: ") - 1));
    }
    // Every frame must fit whole, so a truncated last frame is reported rather than dropped.
    if (h.FrameBytes > stream.size() - at) {
      Fail(where + " of " + std::to_string(h.FrameBytes) + " bytes runs past the end of the " +
           std::to_string(stream.size()) + "-byte stream");
    }
    frames.push_back({at, h});
    // Every accepted header has a nonzero bitrate, so the frame length is positive and the walk
    // always advances.
    at += h.FrameBytes;
  }
  // An empty stream yields no frames and is refused.
  if (frames.empty()) Fail("no frames");
  return frames;
}

}  // namespace media
