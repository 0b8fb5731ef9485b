// The system calls the play window uses besides its window framework.
#pragma once

#include <cstdint>

extern "C" {
// winmm: plays a sound; with SND_RESOURCE | SND_ASYNC the named "WAVE" resource of `module`,
// returning at once and cutting off the sound still playing.
int PlaySoundA(const char* sound, void* module, std::uint32_t flags);
// kernel32: blocks the calling thread; sounds already started keep playing.
void Sleep(std::uint32_t milliseconds);
// user32: moves the pointer, held inside the current confinement.
int SetCursorPos(int x, int y);
}

constexpr std::uint32_t SND_ASYNC = 0x0001;
constexpr std::uint32_t SND_RESOURCE = 0x00040004;
