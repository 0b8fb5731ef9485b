#!/usr/bin/env bash
# Builds the program with its unit, media and end-to-end tests under AddressSanitizer,
# UndefinedBehaviorSanitizer and LeakSanitizer, in a build folder of its own, and runs them (the
# Windows build under Wine has nothing to instrument and is left out). Any report fails the run:
# every sanitizer stops the process at its first finding and writes the report into a folder that
# has to stay empty, so a report from a program whose exit code no test looks at counts as well.
# Arguments go to both ctest runs (-R wayland_: only those tests; -j2). As in the test command, the
# unit and media tests report as each ends, the longer ones show their progress as it comes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-sanitizers"
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELPO_BUILD_BENCHMARKS=OFF \
  -DCMAKE_C_FLAGS="$sanitize" -DCMAKE_CXX_FLAGS="$sanitize" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitize" -DCMAKE_SHARED_LINKER_FLAGS="$sanitize"
cmake --build "$build" -j"$(nproc)"

reports=$(mktemp -d "$build/sanitizer-reports.XXXXXX")
trap 'rm -rf "$reports"' EXIT
# The compositor tests run the program as an unprivileged uid, in a session folder of its own,
# and copy its reports here when the session closes.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:log_path=$reports/asan"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan"
# Leaks made and kept inside system libraries alone; see the file for each one. Stacks are unwound
# from the unwind tables, not the frame pointers that system libraries lack: a leak inside a
# library then still shows the frames of ours and SDL's it came through, where the suppressions
# find it; a fast stack stops at the first frame without a frame pointer.
leaks="suppressions=$root/scripts/sanitizer-leaks.supp:print_suppressions=0"
export LSAN_OPTIONS="$leaks:fast_unwind_on_malloc=0"

status=0
# The quick ones first. The second run holds the ten minutes of play with the memory checked
# (label long), which the test command leaves out.
source "$root/scripts/ctest-stages.sh"
cd "$build"
ctest_stage --output-on-failure --timeout 300 -L 'unit|media' "$@" || status=$?
ctest_stage --output-on-failure --timeout 300 -LE 'unit|media|wine' --verbose "$@" || status=$?
ctest_summary
if compgen -G "$reports/*" >/dev/null; then
  for report in "$reports"/*; do
    echo "=== sanitizer report $(basename "$report")"
    cat "$report"
  done
  status=1
fi
exit "$status"
