// The standard descriptors a program may be started without.
#pragma once

namespace posixstdio {

// Opens each of fds 0, 1 and 2 that is closed on /dev/null. Must run before anything opens a file
// or a connection: started with `>&- 2>&-` (as some launchers do), the first connection would
// take fd 1 or 2, and a line written to stderr would go into it (an X socket: the server then
// reads garbage, and XCloseDisplay waits for ever).
void OpenClosedStandardDescriptors();

}  // namespace posixstdio
