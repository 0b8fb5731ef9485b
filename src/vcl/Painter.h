// Filling parts of a frame.
#pragma once

#include "vcl/Platform.h"
#include "vcl/Types.h"

namespace vcl {

// Fills `area`, clipped to the frame, with one colour.
void FillRect(const FrameBuffer& frame, const TRect& area, Pixel color);

}  // namespace vcl
