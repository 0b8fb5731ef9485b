/*
 * Reads a RIFF/WAVE file whose chunks must be exactly "fmt ", "fact" and "data", in that order,
 * with nothing after. ReadWave checks the RIFF header and reads each chunk through ReadChunk. It
 * fills the WaveFile fields from the 16-byte basic format and keeps the rest as FormatExtra. It
 * then checks channel count, rate and data, and hands the format-specific rules to CheckPcm or
 * CheckMpegLayer3. Every span in the result points into the input file, and errors are reported
 * through the reader's Fail.
 */
#include "media/WaveFile.h"

#include <cstdio>
#include <string>

#include "media/ByteReader.h"

namespace media {
namespace {

// Formats a value as 0x followed by four uppercase hex digits, so 85 becomes 0x0055. Eight chars
// hold those six characters plus the terminator.
std::string Hex16(std::uint16_t v) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", v);
  return text;
}

std::string N(std::uint64_t v) {
  return std::to_string(v);
}

struct Chunk {
  std::span<const std::uint8_t> Body;
  // Equals Body unless the chunk's size is odd, in which case it is one byte longer.
  std::span<const std::uint8_t> BodyWithPad;
};

// Reads one chunk that must carry `expected` as its tag. An odd-length chunk is followed by a zero
// pad byte, which the chunk's size does not count.
Chunk ReadChunk(ByteReader& r, std::span<const std::uint8_t> file, const char* expected) {
  // The offset of the tag, kept for the message because Tag and U32 move the reader past it.
  const std::size_t at = r.Offset();
  const std::string tag = r.Tag("a chunk header");
  const std::uint32_t size = r.U32("a chunk header");
  if (tag != expected) {
    r.Fail("expected chunk \"" + std::string(expected) + "\" at byte " + N(at) + " but found \"" +
           tag + "\" (the chunks must be \"fmt \", \"fact\", \"data\" in this order)");
  }
  // Checked before reading, so the message can name both the declared size and the bytes that
  // follow.
  if (size > r.Remaining()) {
    r.Fail("chunk \"" + tag + "\" declares " + N(size) + " bytes but only " + N(r.Remaining()) +
           " follow");
  }
  Chunk chunk;
  const std::size_t start = r.Offset();
  chunk.Body = r.Bytes(size, "a chunk");
  chunk.BodyWithPad = chunk.Body;
  if (size % 2 == 1) {
    if (r.Remaining() == 0) {
      r.Fail("chunk \"" + tag + "\" has odd length " + N(size) + " but no pad byte after it");
    }
    const std::uint8_t pad = r.U8("the pad byte");
    if (pad != 0) r.Fail("the pad byte after chunk \"" + tag + "\" is " + N(pad) + ", not zero");
    // Taken from file rather than the reader, because the body and its pad byte sit next to each
    // other there from start. A size of 417 gives 418 bytes.
    chunk.BodyWithPad = file.subspan(start, std::size_t{size} + 1);
  }
  return chunk;
}

void CheckPcm(const ByteReader& r, const WaveFile& w) {
  if (w.FormatChunkSize != 16 && w.FormatChunkSize != 18) {
    r.Fail("PCM format chunk of " + N(w.FormatChunkSize) +
           " bytes (16, or 18 with a zero extra size)");
  }
  if (w.FormatChunkSize == 18 && (w.FormatExtra[0] | w.FormatExtra[1]) != 0) {
    r.Fail("PCM format chunk declares extra format bytes");
  }
  if (w.BitsPerSample != 8) {
    r.Fail("PCM with " + N(w.BitsPerSample) + " bits per sample (only 8-bit is supported)");
  }
  // 8-bit samples take one byte per channel, so a mono block is 1 byte.
  if (w.BlockAlign != w.Channels) {
    r.Fail("block align " + N(w.BlockAlign) + " does not fit 8-bit samples in " + N(w.Channels) +
           " channel(s)");
  }
  // Widened to 64 bits so that the rate times the block align cannot wrap. For example, 11025 Hz
  // mono needs 11025 bytes per second.
  if (w.BytesPerSecond != std::uint64_t{w.SampleRate} * w.BlockAlign) {
    r.Fail(N(w.BytesPerSecond) + " bytes per second do not fit " + N(w.SampleRate) +
           " samples per second");
  }
  // BlockAlign is nonzero here: it equals Channels, which ReadWave has already required to be 1.
  const std::size_t samples = w.Data.size() / w.BlockAlign;
  if (w.Data.size() % w.BlockAlign != 0) r.Fail("data chunk ends inside a sample");
  if (w.FactSamples != samples) {
    r.Fail("fact count " + N(w.FactSamples) + " does not match the " + N(samples) +
           " samples of the data chunk");
  }
}

std::uint16_t Le16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

void CheckMpegLayer3(const ByteReader& r, const WaveFile& w) {
  // MPEGLAYER3WAVEFORMAT: the basic format, then an extra size of 12 and five fields.
  if (w.FormatChunkSize != 30) {
    // 30 bytes is the 16-byte basic format plus a 2-byte extra size and the 12 bytes it counts.
    r.Fail("MPEG Layer-3 format chunk of " + N(w.FormatChunkSize) + " bytes (30 expected)");
  }
  const auto x = w.FormatExtra;
  const std::uint16_t extraSize = Le16(x, 0);
  const std::uint16_t id = Le16(x, 2);
  // The flags are two 16-bit halves, low half first, joined into one 32-bit value.
  const std::uint32_t flags = Le16(x, 4) | static_cast<std::uint32_t>(Le16(x, 6)) << 16;
  const std::uint16_t blockSize = Le16(x, 8);
  const std::uint16_t framesPerBlock = Le16(x, 10);
  if (extraSize != 12) r.Fail("MPEG Layer-3 extra size " + N(extraSize) + " (12 expected)");
  if (id != 1) r.Fail("MPEG Layer-3 identifier " + N(id) + " (1 expected)");
  if (flags > 2) r.Fail("MPEG Layer-3 padding flags " + N(flags) + " (0, 1 or 2 expected)");
  if (blockSize == 0 || framesPerBlock == 0) r.Fail("MPEG Layer-3 block size or frame count zero");
  if (w.BlockAlign != 1) r.Fail("MPEG Layer-3 block align " + N(w.BlockAlign) + " (1 expected)");
  if (w.BitsPerSample != 0) {
    r.Fail("MPEG Layer-3 bits per sample " + N(w.BitsPerSample) + " (0 expected)");
  }
  // For this format only a nonzero byte rate is required; unlike PCM, it is not tied to the sample
  // rate.
  if (w.BytesPerSecond == 0) r.Fail("MPEG Layer-3 with 0 bytes per second");
}

}  // namespace

WaveFile ReadWave(std::span<const std::uint8_t> file) {
  ByteReader r(file, "WAVE");
  if (r.Tag("the RIFF header") != "RIFF") r.Fail("not a RIFF file");
  const std::uint32_t riffLength = r.U32("the RIFF header");
  // Widened to 64 bits so that a length near the 32-bit limit cannot wrap. A 1000-byte file needs
  // a RIFF length of 992.
  if (std::uint64_t{riffLength} + 8 != file.size()) {
    r.Fail("RIFF length " + N(riffLength) + " does not cover the " + N(file.size()) +
           "-byte file (it must be the file's size less 8)");
  }
  const std::string form = r.Tag("the RIFF header");
  if (form != "WAVE") r.Fail("RIFF form \"" + form + "\" is not \"WAVE\"");

  WaveFile w;
  const Chunk fmt = ReadChunk(r, file, "fmt ");
  if (fmt.Body.size() < 16) {
    r.Fail("format chunk of " + N(fmt.Body.size()) + " bytes is too short (16 at least)");
  }
  ByteReader f(fmt.Body, "WAVE format chunk");
  w.FormatChunkSize = static_cast<std::uint32_t>(fmt.Body.size());
  w.FormatTag = f.U16("the format tag");
  w.Channels = f.U16("the channel count");
  w.SampleRate = f.U32("the sample rate");
  w.BytesPerSecond = f.U32("the byte rate");
  w.BlockAlign = f.U16("the block align");
  w.BitsPerSample = f.U16("the bits per sample");
  // Empty for a 16-byte chunk, 2 bytes for an 18-byte chunk, and 14 bytes for MPEG Layer-3's
  // 30-byte chunk.
  w.FormatExtra = fmt.Body.subspan(16);

  const Chunk fact = ReadChunk(r, file, "fact");
  if (fact.Body.size() != 4) r.Fail("fact chunk of " + N(fact.Body.size()) + " bytes (4 expected)");
  w.FactSamples = ByteReader(fact.Body, "WAVE fact chunk").U32("the sample count");

  const Chunk data = ReadChunk(r, file, "data");
  w.Data = data.Body;
  w.DataWithPad = data.BodyWithPad;
  // Trailing bytes are refused, so the data chunk must end exactly where the RIFF length says.
  if (r.Remaining() != 0) r.Fail(N(r.Remaining()) + " bytes follow the data chunk");

  if (w.Channels != 1) r.Fail(N(w.Channels) + " channels (only mono is supported)");
  if (w.SampleRate < 1000 || w.SampleRate > 192000) {
    r.Fail("sample rate " + N(w.SampleRate) + " Hz out of range");
  }
  // An empty data chunk is refused before the format checks, which divide and decode on the data.
  if (w.Data.empty()) r.Fail("data chunk is empty");
  switch (w.FormatTag) {
    case kWaveFormatPcm:
      CheckPcm(r, w);
      break;
    case kWaveFormatMpegLayer3:
      CheckMpegLayer3(r, w);
      break;
    default:
      r.Fail("unsupported format tag " + Hex16(w.FormatTag) +
             " (8-bit PCM 0x0001 or MPEG Layer-3 0x0055 expected)");
  }
  return w;
}

}  // namespace media
