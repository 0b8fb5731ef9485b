// The module instance the framework hands to programs (vcl::HInstance). This file does not include
// windows.h: vcl/WinApi.h declares ClipCursor over the framework's own rectangle type, which would
// clash with the declaration of winuser.h.
#include "vcl/WinApi.h"

// The linker's symbol at the start of the program's own image (see Win32Module.h).
extern "C" char __ImageBase;

namespace vcl {
void* HInstance = &__ImageBase;
}  // namespace vcl
