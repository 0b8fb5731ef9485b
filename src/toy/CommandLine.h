// The two informational options. The toy takes no command line: --help and --version print their
// answer and end the program before any window exists; every other argument is ignored.
#pragma once

#include <cstdio>

namespace toy {

// Prints the answer to the first --help or --version in argv[1..argc) to `out` and returns true;
// returns false, printing nothing, when neither is there.
bool PrintInformation(int argc, const char* const* argv, std::FILE* out);

}  // namespace toy
