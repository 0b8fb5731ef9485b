// The Win32 backend's one play window platform, made on first use (vcl::DefaultPlatform()).
#pragma once

#include "vcl/Platform.h"

namespace vcl {

Platform& Win32PlayWindowPlatform();

}  // namespace vcl
