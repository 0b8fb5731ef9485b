// The outcome of a sound stream's first connection (PulseSoundStream, PipeWireSoundStream): its
// loop's thread settles it, playing or never to play on this server, and Open waits for it, no
// longer than its limit, and no longer once the end asks to give up.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace soundoutput {

class StreamStart {
 public:
  // From the loop's thread: the stream played (true), or will not on this server (false).
  void Settle(bool playing);

  // Whether the stream plays: false when it settled on not playing, when `limit` passed first or
  // `abandon` was set. `abandon` is looked at in slices, since nobody signals this wait of it.
  bool WaitUntilPlaying(std::chrono::milliseconds limit, const std::atomic<bool>& abandon);

 private:
  std::mutex mutex_;
  std::condition_variable settled_;
  enum class Outcome { Pending, Playing, Failed } outcome_ = Outcome::Pending;
};

}  // namespace soundoutput
