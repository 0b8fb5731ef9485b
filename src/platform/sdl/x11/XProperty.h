// Reading a window property of 32-bit items (atoms, windows, cardinals), the one way the session
// reads X properties.
#pragma once

#include <vector>

struct _XDisplay;

namespace sdlbackend {

// Up to `maxItems` items of `property` on `window`; empty when it is absent, of another type or
// format, or the window is gone. Xlib hands 32-bit items out as longs.
std::vector<unsigned long> ReadProperty32(_XDisplay* display, unsigned long window,
                                          unsigned long property, unsigned long type,
                                          long maxItems = 4096);

}  // namespace sdlbackend
