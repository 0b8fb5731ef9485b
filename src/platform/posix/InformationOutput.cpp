// The answer to --help or --version, on systems where a program's stdout is the terminal that
// started it.
#include <cstdio>
#include <string>

#include "vcl/Platform.h"

void vcl::ShowInformation(const std::string& text) {
  std::fputs(text.c_str(), stdout);
}
