// The framework's own declarations of the Windows calls it hands to programs. On Windows they are
// the real user32 functions; elsewhere the platform layer defines them with the same effects.
#pragma once

#include "vcl/Types.h"

// TRect has the layout of the Windows RECT: four 32-bit integers, right and bottom exclusive.
extern "C" int ClipCursor(const vcl::TRect* rect);

namespace vcl {
// The program's module instance, for calls that look up the program's own resources.
extern void* HInstance;
}  // namespace vcl
