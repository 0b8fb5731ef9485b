// The program's own module, for the calls that look up its resources.
#pragma once

#include <windows.h>

// The linker places __ImageBase at the start of the image being linked, so its address is the
// module handle of this .exe, known without a call and valid from the first instruction.
extern "C" IMAGE_DOS_HEADER __ImageBase;

inline HINSTANCE ProgramInstance() {
  return reinterpret_cast<HINSTANCE>(&__ImageBase);
}
