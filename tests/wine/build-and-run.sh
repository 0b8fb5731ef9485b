#!/usr/bin/env bash
# Cross-builds the Windows program and its backend test with mingw-w64, then runs them under Wine
# (tests/wine/run.sh).
#
#   tests/wine/build-and-run.sh [BUILD_DIR]      (default: build-win in the project root)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-win}
start=$(date +%s)
echo "configuring and building kelpo.exe and Win32BackendTest.exe with mingw-w64 in $build"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.toolchain.cmake" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target kelpo Win32BackendTest
echo "windows build: $(($(date +%s) - start)) s"
exec "$root/tests/wine/run.sh" "$build"
