// SDL's own pointer calls, in global coordinates: what a session uses where the display server
// lets a client warp the pointer and tells where it is.
#pragma once

#include "vcl/Types.h"

namespace sdlbackend {

// The arrow over the window, or none.
void ShowSdlPointer(bool visible);
// Whether the pointer moved there.
bool WarpSdlPointer(vcl::TPoint position);
vcl::TPoint SdlPointerPosition();

}  // namespace sdlbackend
