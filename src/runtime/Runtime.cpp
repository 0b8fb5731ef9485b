#include "runtime/Runtime.h"

#include <chrono>
#include <cmath>
#include <utility>

namespace runtime {
namespace {

// xorshift32 state, started from a 32-bit seed.
std::uint32_t g_state = 0x9E3779B9u;
std::function<double()> g_source;

std::uint32_t NextWord() {
  // Zero is a fixed point of xorshift: keep the state away from it.
  if (g_state == 0) g_state = 0x9E3779B9u;
  g_state ^= g_state << 13;
  g_state ^= g_state >> 17;
  g_state ^= g_state << 5;
  return g_state;
}

}  // namespace

std::uint32_t MillisecondsSinceMidnightUtc() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const auto midnight = floor<days>(now);
  return static_cast<std::uint32_t>(duration_cast<milliseconds>(now - midnight).count());
}

void SetRandSeed(std::uint32_t seed) {
  // Spread the seed so that neighbouring seeds start far apart.
  std::uint32_t z = seed + 0x9E3779B9u;
  z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
  z = (z ^ (z >> 13)) * 0xC2B2AE35u;
  g_state = z ^ (z >> 16);
}

void Randomize() {
  SetRandSeed(MillisecondsSinceMidnightUtc());
}

double Random() {
  if (g_source) return g_source();
  // 32 random bits over 2^32: a uniform real in [0, 1), never 1.
  return static_cast<double>(NextWord()) * (1.0 / 4294967296.0);
}

void SetRandomSource(std::function<double()> source) {
  g_source = std::move(source);
}

std::int64_t Round(double value) {
  return static_cast<std::int64_t>(std::nearbyint(value));
}

}  // namespace runtime
