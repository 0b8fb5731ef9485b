#!/usr/bin/env bash
# Installs what is missing, checks the format, builds everything, and runs every test: unit, media
# conformance, end-to-end under a virtual X server, on Wayland compositors and on sound servers,
# the Windows build under Wine, and the packages.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
start=$SECONDS
"$root/scripts/setup.sh"
echo "setup: $((SECONDS - start)) s"
"$root/scripts/check-format.sh"
build="$root/build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j"$(nproc)"
cd "$build"
# The unit and media tests (a second or less each) first, each reported as it ends. Then the tests
# of ten seconds to minutes each (end-to-end under Xvfb, the Wayland compositors, the sound
# servers; then the Windows build under Wine and the packages) with --verbose, so that their own
# progress (a line per case, or per check, as it ends, with its time) shows as it comes instead of
# minutes of silence. The long test (ten minutes of play with the memory checked) is the sanitizer
# run's (scripts/test-sanitizers.sh).
source "$root/scripts/ctest-stages.sh"
status=0
ctest_stage --output-on-failure --timeout 300 -L 'unit|media' || status=1
ctest_stage --output-on-failure --timeout 300 -LE 'unit|media|wine|package|long' --verbose || status=1
ctest_stage --output-on-failure --timeout 300 -L 'wine|package' --verbose || status=1
ctest_summary
exit $status
