// An output of the program's own on a sound server (PulseSoundStream, PipeWireSoundStream): a
// stream on a thread of its own that plays what the sound service's playhead gives, in the format
// the sounds are prepared in (signed 16-bit in the machine's byte order, mono, 48 kHz), and looks
// for its server again while it is away.
#pragma once

namespace soundoutput {

class SoundStream {
 public:
  static constexpr int kRate = 48000;
  static constexpr int kChannels = 1;

  // Said once when the server or the stream is lost (false), and once when it plays again (true).
  using AvailabilityReport = void (*)(bool available);

  virtual ~SoundStream() = default;
  // From any thread, without a lock: a new request to take, or a sound that has been prepared.
  virtual void Wake() = 0;
};

}  // namespace soundoutput
