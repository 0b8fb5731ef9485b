// SDL 2.26 makes every Wayland window an OpenGL one: it loads EGL and Mesa, whose software
// renderer brings LLVM, and LLVM cannot be unloaded again (it is marked not to be). The session
// draws nothing with OpenGL, so once SDL's OpenGL is unloaded, the pages of the libraries it left
// mapped are handed back to the kernel: the pages that are still the file's (code, constants)
// dropped, as they come back from the file if ever used again; those the loader wrote
// (relocated data) reclaimed where the kernel can. Some 37 MiB of the program's resident memory.
#pragma once

#include <set>
#include <string>

namespace sdlbackend {

// The files mapped into the program now.
std::set<std::string> MappedFiles();

// Hands back the pages of the unwritable mappings of files that were not mapped in `before`.
void ReleaseLeftoverLibraries(const std::set<std::string>& before);

}  // namespace sdlbackend
