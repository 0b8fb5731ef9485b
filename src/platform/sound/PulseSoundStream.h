// The program's own playback stream on a PulseAudio-protocol server (PulseAudio, or PipeWire
// through pipewire-pulse), over libpulse, on a thread of its own. SDL's driver can only push:
// what it keeps queued at the server is both its guard against a late wake-up and its latency.
// This stream keeps the server's queue deep, so that a wake-up late under load never leaves a
// gap, and starts each new sound by writing over that queue from the server's read position
// (PA_SEEK_RELATIVE_ON_READ): the server plays it after the sink's own short buffer, whatever is
// queued. A server that goes away is looked for again until it is back; the server moves the
// stream between sinks by itself.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/sound/SoundPlayhead.h"
#include "platform/sound/SoundStream.h"

namespace soundoutput {

class PulseSoundStream final : public SoundStream {
 public:
  // Connects and waits, at most `limit`, until the stream plays what `playhead` gives; nullptr
  // when no server answers or it refuses the stream, or once `abandon` is set (the program ends).
  static std::unique_ptr<PulseSoundStream> Open(SoundPlayhead& playhead, AvailabilityReport report,
                                                std::chrono::milliseconds limit,
                                                const std::atomic<bool>& abandon);
  ~PulseSoundStream() override;
  PulseSoundStream(const PulseSoundStream&) = delete;
  PulseSoundStream& operator=(const PulseSoundStream&) = delete;

  void Wake() override;

  struct Loop;  // libpulse's side, defined with the code

 private:
  explicit PulseSoundStream(std::unique_ptr<Loop> loop);
  std::unique_ptr<Loop> loop_;
};

}  // namespace soundoutput
