// The Windows calls programs of the framework use, declared once for every layer above it. On
// Windows they are the real user32, kernel32 and winmm functions; elsewhere the backend defines
// them with the same effects (platform/posix/SystemCalls.cpp).
#pragma once

#include <cstdint>

#include "vcl/Types.h"

extern "C" {
// user32: confines the pointer to `rect` (screen coordinates; nullptr frees it) and moves it
// inside. Nonzero when the pointer is held as asked. TRect has the layout of the Windows RECT:
// four 32-bit integers, right and bottom exclusive.
int ClipCursor(const vcl::TRect* rect);
// user32: moves the pointer, held inside the current confinement.
int SetCursorPos(int x, int y);
// kernel32: blocks the calling thread; sounds already started keep playing.
void Sleep(std::uint32_t milliseconds);
// winmm: plays a sound; with SND_RESOURCE | SND_ASYNC the named "WAVE" resource of `module`,
// returning at once and cutting off the sound still playing.
int PlaySoundA(const char* sound, void* module, std::uint32_t flags);
}

constexpr std::uint32_t SND_ASYNC = 0x0001;
constexpr std::uint32_t SND_RESOURCE = 0x00040004;

namespace vcl {
// The program's module instance, for calls that look up the program's own resources.
extern void* HInstance;
}  // namespace vcl
