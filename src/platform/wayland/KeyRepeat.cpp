#include "platform/wayland/KeyRepeat.h"

#include <algorithm>

namespace waylandbackend {
namespace {

// The protocol allows any positive rate; beyond one repeat a millisecond the clock cannot tell.
constexpr std::int32_t kMaxRate = 1000;

}  // namespace

void KeyRepeat::SetInfo(std::int32_t rate, std::int32_t delayMs) {
  enabled_ = rate > 0;
  if (!enabled_) {
    held_ = false;
    return;
  }
  // A repeat already under way keeps its next time and goes on at the new rate after it.
  intervalUs_ = 1'000'000 / static_cast<std::uint64_t>(std::min(rate, kMaxRate));
  delayUs_ = static_cast<std::uint64_t>(std::max(delayMs, 0)) * 1000;
}

void KeyRepeat::Press(std::uint32_t evdevKey, std::uint64_t nowMs) {
  held_ = enabled_;
  key_ = evdevKey;
  nextUs_ = nowMs * 1000 + delayUs_;
}

void KeyRepeat::Release(std::uint32_t evdevKey) {
  if (held_ && evdevKey == key_) held_ = false;
}

std::optional<std::uint64_t> KeyRepeat::NextDueMs() const {
  if (!held_) return std::nullopt;
  return (nextUs_ + 999) / 1000;
}

int KeyRepeat::TakeDue(std::uint64_t nowMs) {
  const std::uint64_t nowUs = nowMs * 1000;
  if (!held_ || nowUs < nextUs_) return 0;
  const std::uint64_t due = 1 + (nowUs - nextUs_) / intervalUs_;
  if (due > static_cast<std::uint64_t>(kMaxRepeatsAtOnce)) {
    nextUs_ = nowUs + intervalUs_;
    return kMaxRepeatsAtOnce;
  }
  nextUs_ += due * intervalUs_;
  return static_cast<int>(due);
}

}  // namespace waylandbackend
