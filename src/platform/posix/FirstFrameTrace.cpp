/*
 * The constructor arms a flag from the environment; Presented clears it at the first shown frame
 * and prints the monotonic time, once.
 */
#include "platform/posix/FirstFrameTrace.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

namespace posixtrace {

FirstFrameTrace::FirstFrameTrace() {
  const char* trace = std::getenv("KELPO_TRACE_FIRST_FRAME");
  // Only the exact value "1" arms it.
  pending_ = trace && std::string_view(trace) == "1";
}

void FirstFrameTrace::Presented(bool shown) {
  if (!pending_ || !shown) return;
  pending_ = false;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::fprintf(stderr, "kelpo: first frame presented at %lld.%09ld\n",
               static_cast<long long>(now.tv_sec), now.tv_nsec);
}

}  // namespace posixtrace
