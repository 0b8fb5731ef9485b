// With KELPO_TRACE_FIRST_FRAME=1, one line on stderr when the first frame of the shown window has
// been handed over: "kelpo: first frame presented at SECONDS.NANOSECONDS", CLOCK_MONOTONIC, for
// the measurements of the start (bench/startup.sh, the sound tests' cat heard by the first frame).
#pragma once

namespace posixtrace {

class FirstFrameTrace {
 public:
  FirstFrameTrace();  // reads the environment

  // A frame has been handed over; `shown`, the window is shown. Says the line at the first frame
  // of a shown window, once.
  void Presented(bool shown);

 private:
  bool pending_ = false;
};

}  // namespace posixtrace
