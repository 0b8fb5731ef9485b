#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs every test: unit, media conformance and
# the end-to-end tests of the real program under a virtual X server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/check-format.sh"
build="$root/build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j"$(nproc)"
cd "$build"
# The quick tests first, each reported as it ends; then the long ones (the Windows build under Wine,
# the packages) with --verbose, so that their own progress lines show as they come instead of
# minutes of silence.
status=0
ctest --output-on-failure --timeout 300 -LE 'wine|package' || status=1
ctest --output-on-failure --timeout 300 -L 'wine|package' --verbose || status=1
exit $status
