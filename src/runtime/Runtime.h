// The language runtime's numeric helpers the toy uses: the random generator and the real-to-integer
// conversions.
#pragma once

#include <cstdint>
#include <functional>

namespace runtime {

// Seeds the generator from the milliseconds since midnight of the system's UTC clock.
void Randomize();
void SetRandSeed(std::uint32_t seed);

// A uniform real in [0, 1).
double Random();

// Replaces the generator, for tests that script the draws; an empty function restores it.
void SetRandomSource(std::function<double()> source);

// Toward zero.
inline std::int64_t Trunc(double value) {
  return static_cast<std::int64_t>(value);
}
// To the nearest integer, halves to the even neighbour.
std::int64_t Round(double value);

// Milliseconds since midnight of the UTC clock, the seed Randomize takes.
std::uint32_t MillisecondsSinceMidnightUtc();

}  // namespace runtime
