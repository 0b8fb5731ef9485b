// What the fuzz targets share: the input taken apart into values, and the check that stops a run
// where the code under test breaks what it promises.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace fuzzinput {

// Aborts, so that libFuzzer keeps the input that broke the promise.
inline void Check(bool condition) {
  if (!condition) std::abort();
}

// libFuzzer's input as the bytes Take reads.
inline std::string_view Bytes(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The next sizeof(T) bytes of `in`, in the machine's byte order, taken off it; what lies past its
// end reads as zeros.
template <typename T>
T Take(std::string_view& in) {
  T value{};
  const std::size_t n = std::min(sizeof value, in.size());
  std::memcpy(&value, in.data(), n);
  in.remove_prefix(n);
  return value;
}

}  // namespace fuzzinput
