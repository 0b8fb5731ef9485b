#!/usr/bin/env bash
# Cross-builds the Windows program, its backend test and the plain Win32 focus probe with
# mingw-w64, then runs them under Wine (tests/wine/run.sh).
#
#   tests/wine/build-and-run.sh [BUILD_DIR]      (default: build-win in the project root)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-win}
start=$(date +%s)
echo "configuring and building kelpo.exe, Win32BackendTest.exe and wine_focus_probe.exe with mingw-w64 in $build"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.toolchain.cmake" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target kelpo Win32BackendTest wine_focus_probe
echo "windows build: $(($(date +%s) - start)) s"
exec "$root/tests/wine/run.sh" "$build"
