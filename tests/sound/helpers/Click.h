// The floor client's click: 10 ms of noise from a fixed generator, made in whole numbers so that
// the client and the checker that looks for it make the very same samples, and never alike at
// two places, so that it is found exactly where it starts.
#pragma once

#include <cstdint>
#include <vector>

inline std::vector<std::int16_t> FloorClick() {
  std::vector<std::int16_t> click(480);
  std::uint32_t x = 12345;
  for (std::int16_t& v : click) {
    x = x * 1664525u + 1013904223u;
    v = static_cast<std::int16_t>(static_cast<int>((x >> 8) % 24001) - 12000);
  }
  return click;
}
