// The program's own playback stream on PipeWire, through libpipewire rather than pipewire-pulse.
// Its data is asked for by the graph itself: each cycle PipeWire calls the stream on its data
// thread, which the client's real-time module makes real-time where the system allows it (RTKit,
// or RLIMIT_RTPRIO), and the stream fills exactly the quantum the sink is about to play. Nothing
// else stands between a key and the sink: no protocol server of its own to wake, no queue. A new
// sound starts at the next cycle.
//
// The stream has one channel per channel of the sink it plays on, each carrying the sound: the
// graph's own mixing of one channel into many leaves some of a sink's channels silent. PipeWire
// (its session manager) links it to the default sink and moves it when that changes or goes; a
// server that goes away is looked for again until it is back.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>

#include "platform/sound/SoundPlayhead.h"
#include "platform/sound/SoundStream.h"

namespace soundoutput {

class PipeWireSoundStream final : public SoundStream {
 public:
  // Connects and waits, at most `limit`, until the graph plays what `playhead` gives; nullptr
  // when no PipeWire answers, it refuses the stream, or once `abandon` is set (the program ends).
  static std::unique_ptr<PipeWireSoundStream> Open(SoundPlayhead& playhead,
                                                   AvailabilityReport report,
                                                   std::chrono::milliseconds limit,
                                                   const std::atomic<bool>& abandon);
  ~PipeWireSoundStream() override;
  PipeWireSoundStream(const PipeWireSoundStream&) = delete;
  PipeWireSoundStream& operator=(const PipeWireSoundStream&) = delete;

  // Nothing to do: the graph asks every cycle, and each ask takes the latest request.
  void Wake() override {}

  struct Loop;  // libpipewire's side, defined with the code

 private:
  explicit PipeWireSoundStream(std::unique_ptr<Loop> loop);
  std::unique_ptr<Loop> loop_;
};

}  // namespace soundoutput
