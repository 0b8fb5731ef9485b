/*
 * Settle records the outcome under the mutex and wakes the waiters. WaitUntilPlaying blocks until
 * the outcome is settled, its deadline passes or abandon is set, and reports success only for
 * Playing.
 */
#include "platform/sound/StreamStart.h"

namespace soundoutput {

void StreamStart::Settle(bool playing) {
  {
    std::lock_guard lock(mutex_);
    outcome_ = playing ? Outcome::Playing : Outcome::Failed;
  }
  settled_.notify_all();
}

bool StreamStart::WaitUntilPlaying(std::chrono::milliseconds limit,
                                   const std::atomic<bool>& abandon) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::unique_lock lock(mutex_);
  while (outcome_ == Outcome::Pending && !abandon.load(std::memory_order_acquire) &&
         std::chrono::steady_clock::now() < deadline) {
    // Waiting in 20 ms slices bounds how late an abandon flag that nobody signals is noticed.
    settled_.wait_for(lock, std::chrono::milliseconds(20));
  }
  return outcome_ == Outcome::Playing;
}

}  // namespace soundoutput
