# Cross build for 64-bit Windows with Debian's mingw-w64:
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.toolchain.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KELPO_MINGW_PREFIX x86_64-w64-mingw32)
# The -posix compilers: the default win32 thread model has no std::thread or std::mutex.
set(CMAKE_C_COMPILER ${KELPO_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KELPO_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${KELPO_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KELPO_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained .exe (the C++ runtime and winpthread linked in), a GUI program without a
# console window. winmm, for PlaySoundA, comes with the Win32 backend library that needs it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -mwindows")
