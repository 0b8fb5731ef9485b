/*
 * Turns a checked WAVE file into mono 16-bit samples. DecodeWave dispatches on the format tag.
 * 8-bit PCM is rescaled directly. For MPEG Layer-3, the data is first walked frame by frame to
 * check each frame's layer, rate and channel mode. It is then fed to libmpg123 through read and
 * seek callbacks over a MemoryStream, and the decoded output is capped at the sample count the
 * frames hold.
 */
#include "media/SoundDecoder.h"

#include <mpg123.h>

#include <cstring>
#include <memory>
#include <string>

#include "media/MediaError.h"
#include "media/MpegFrame.h"

namespace media {
namespace {

DecodedSound DecodePcm8(const WaveFile& wave) {
  DecodedSound out;
  out.SampleRate = wave.SampleRate;
  out.Samples.reserve(wave.Data.size());
  // Unsigned 8-bit samples centre on 128.
  for (const std::uint8_t v : wave.Data) {
    // Scaling by 256 maps 0..255 onto -32768..32512: 128 becomes 0 and 255 becomes 32512.
    out.Samples.push_back(static_cast<std::int16_t>((static_cast<int>(v) - 128) * 256));
  }
  return out;
}

// libmpg123 reads the stream through these callbacks, straight from memory. Reading from a
// handle (rather than feeding) lets the decoder see the end of the stream, so it decodes the last
// frame too instead of waiting for a next header that never comes.
struct MemoryStream {
  std::span<const std::uint8_t> Bytes;
  // The next byte to hand to the decoder. Both callbacks keep it between 0 and Bytes.size().
  std::size_t Position = 0;
};

mpg123_ssize_t ReadCallback(void* handle, void* buffer, size_t count) {
  auto* s = static_cast<MemoryStream*>(handle);
  // Hands out at most what is left, so at the end a read returns 0.
  const std::size_t n = std::min(count, s->Bytes.size() - s->Position);
  std::memcpy(buffer, s->Bytes.data() + s->Position, n);
  s->Position += n;
  return static_cast<mpg123_ssize_t>(n);
}

off_t SeekCallback(void* handle, off_t offset, int whence) {
  auto* s = static_cast<MemoryStream*>(handle);
  const off_t size = static_cast<off_t>(s->Bytes.size());
  off_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<off_t>(s->Position);
  if (whence == SEEK_END) base = size;
  const off_t target = base + offset;
  // A seek outside 0..size returns -1 and leaves Position unchanged. SEEK_SET keeps base 0.
  if (target < 0 || target > size) return -1;
  s->Position = static_cast<std::size_t>(target);
  return target;
}

struct HandleDeleter {
  void operator()(mpg123_handle* h) const { mpg123_delete(h); }
};

[[noreturn]] void Fail(const std::string& what) {
  throw MediaError("MPEG Layer-3 sound: " + what);
}

DecodedSound DecodeMpegLayer3(const WaveFile& wave) {
  // The pad byte of an odd-length data chunk completes the last frame, so the decoder gets it too.
  const auto stream = wave.DataWithPad;
  const std::vector<MpegFrame> frames = ReadMpegFrames(stream);
  for (const MpegFrame& f : frames) {
    if (f.Header.Layer != 3) Fail("a frame of Layer " + std::to_string(f.Header.Layer));
    if (f.Header.SampleRate != wave.SampleRate) {
      Fail("a frame at " + std::to_string(f.Header.SampleRate) + " Hz in a " +
           std::to_string(wave.SampleRate) + " Hz file");
    }
    if (!f.Header.Mono) Fail("a frame that is not mono");
  }

  int err = MPG123_OK;
  // The handle is owned here, so mpg123_delete runs on every Fail path after this point.
  std::unique_ptr<mpg123_handle, HandleDeleter> mh(mpg123_new(nullptr, &err));
  if (!mh) Fail(std::string("decoder: ") + mpg123_plain_strerror(err));
  mpg123_param(mh.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  // Clears every output format, then allows only the file's rate as signed 16-bit mono, so the
  // decoder's output matches what DecodedSound holds.
  mpg123_format_none(mh.get());
  if (mpg123_format(mh.get(), static_cast<long>(wave.SampleRate), MPG123_MONO,
                    MPG123_ENC_SIGNED_16) != MPG123_OK) {
    Fail("decoder refuses " + std::to_string(wave.SampleRate) + " Hz mono");
  }
  // The decoder reads source through the callbacks, so it must stay alive until mpg123_close; it
  // lives in this stack frame.
  MemoryStream source{stream};
  if (mpg123_replace_reader_handle(mh.get(), ReadCallback, SeekCallback, nullptr) != MPG123_OK ||
      mpg123_open_handle(mh.get(), &source) != MPG123_OK) {
    Fail(std::string("decoder: ") + mpg123_strerror(mh.get()));
  }

  DecodedSound out;
  out.SampleRate = wave.SampleRate;
  // Every frame has Layer 3 and the file's sample rate, which pins a single version and so one
  // samples-per-frame count. For example, 10 frames of 1152 samples allow at most 11520 samples.
  const std::size_t most = frames.size() * frames.front().Header.SamplesPerFrame;
  out.Samples.reserve(most);
  std::int16_t buffer[4096];
  for (;;) {
    size_t done = 0;
    err = mpg123_read(mh.get(), buffer, sizeof buffer, &done);
    // done counts bytes, and each sample takes two of them.
    const std::size_t got = done / sizeof(std::int16_t);
    if (out.Samples.size() + got > most) Fail("decoder gave more samples than the frames hold");
    out.Samples.insert(out.Samples.end(), buffer, buffer + got);
    // Samples from the final read are appended before the loop leaves on MPG123_DONE.
    if (err == MPG123_DONE) break;
    // A format report or a plain success keeps the loop reading; any other code ends the decode
    // with the decoder's message.
    if (err == MPG123_NEW_FORMAT || err == MPG123_OK) continue;
    Fail(std::string("decoder: ") + mpg123_strerror(mh.get()));
  }
  mpg123_close(mh.get());
  if (out.Samples.empty()) Fail("no samples decoded");
  return out;
}

}  // namespace

DecodedSound DecodeWave(const WaveFile& wave) {
  if (wave.Channels != 1) throw MediaError("sound: only mono sounds are played");
  switch (wave.FormatTag) {
    case kWaveFormatPcm:
      if (wave.BitsPerSample != 8) throw MediaError("sound: only 8-bit PCM is played");
      return DecodePcm8(wave);
    case kWaveFormatMpegLayer3:
      return DecodeMpegLayer3(wave);
    default:
      throw MediaError("sound: unsupported format tag " + std::to_string(wave.FormatTag));
  }
}

}  // namespace media
