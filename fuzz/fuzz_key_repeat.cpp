// Fuzzes the held key's repeats at whatever repeat_info the compositor sends: each 9-byte step
// is an operation and its arguments (repeat_info's rate and delay, a press, a release, focus
// lost, or time passing), in an order no compositor need keep.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/wayland/KeyRepeat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  waylandbackend::KeyRepeat repeat;
  std::uint64_t now = 0;
  for (; size >= 9; data += 9, size -= 9) {
    std::int32_t a = 0, b = 0;
    std::memcpy(&a, data + 1, 4);
    std::memcpy(&b, data + 5, 4);
    switch (data[0] % 5) {
      case 0:
        repeat.SetInfo(a, b);
        break;
      case 1:
        repeat.Press(static_cast<std::uint32_t>(a), now);
        break;
      case 2:
        repeat.Release(static_cast<std::uint32_t>(a));
        break;
      case 3:
        repeat.Stop();
        break;
      default:
        now += static_cast<std::uint32_t>(a);
        break;
    }
    const auto due = repeat.NextDueMs();
    const int taken = repeat.TakeDue(now);
    // Bounded whatever the rate and however long the loop stalled.
    if (taken < 0 || taken > waylandbackend::KeyRepeat::kMaxRepeatsAtOnce) std::abort();
    if (taken > 0 && (!due || *due > now)) std::abort();
  }
  return 0;
}
