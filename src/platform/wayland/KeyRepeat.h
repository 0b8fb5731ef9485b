// The held key's repeats at the rate and delay the compositor gives in wl_keyboard.repeat_info:
// Wayland leaves repeating to the client. Pure scheduling on a millisecond clock the caller reads.
#pragma once

#include <cstdint>
#include <optional>

namespace waylandbackend {

class KeyRepeat {
 public:
  // At most this many repeats are taken at once: a loop that stalled gets a repeat or two, not a
  // burst of the whole reactions it missed, and the schedule starts again from then.
  static constexpr int kMaxRepeatsAtOnce = 2;

  // wl_keyboard.repeat_info: repeats per second (0: keys do not repeat) and the delay before the
  // first, in milliseconds. Stops a repeat under way when repeating is turned off.
  void SetInfo(std::int32_t rate, std::int32_t delayMs);
  // A key the keymap lets repeat went down: it repeats from delay after nowMs, in place of any
  // key repeating before.
  void Press(std::uint32_t evdevKey, std::uint64_t nowMs);
  // Stops if it is the held key; the release of another key leaves the repeat going.
  void Release(std::uint32_t evdevKey);
  // Focus lost, keymap changed.
  void Stop() { held_ = false; }
  // When the next repeat is due; none while no key repeats.
  std::optional<std::uint64_t> NextDueMs() const;
  // The number of repeats due by nowMs (each a full key reaction), advancing the schedule.
  int TakeDue(std::uint64_t nowMs);
  // The repeating key (0 while none).
  std::uint32_t Key() const { return held_ ? key_ : 0; }

 private:
  // Microseconds keep rates that do not divide a second (33 a second) from drifting.
  std::uint64_t intervalUs_ = 40'000;  // 25 a second, until the compositor says
  std::uint64_t delayUs_ = 600'000;
  bool enabled_ = true;
  bool held_ = false;
  std::uint32_t key_ = 0;
  std::uint64_t nextUs_ = 0;
};

}  // namespace waylandbackend
