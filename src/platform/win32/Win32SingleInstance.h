// One toy per session: a named mutex marks the start that plays. A second start finds the playing
// window by its class, brings it to the front and ends, so the first keeps the pointer confined
// and the second never touches it. The system drops the mutex with the process however it ends.
#pragma once

namespace vcl {

// Returns true when this start is the one to play; false when another plays already (and has
// been brought to the front).
bool ClaimSingleInstance(const char* windowClass);

}  // namespace vcl
