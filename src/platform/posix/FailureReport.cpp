// A failure that ends the program, on systems where a program started from a desktop has its
// stderr in the session's log.
#include <cstdio>
#include <string>

#include "vcl/Platform.h"

void vcl::ReportFailure(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
}
