// The two informational options. The toy takes no command line: --help and --version print their
// answer and end the program before any window exists; every other argument is ignored.
#pragma once

namespace toy {

// The answer to the first --help or --version in argv[1..argc), or nullptr when neither is there.
const char* InformationRequested(int argc, const char* const* argv);

}  // namespace toy
