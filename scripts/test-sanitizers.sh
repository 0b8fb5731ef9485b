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
# Leaks made and kept inside system libraries alone; see the files for each one: the native
# Wayland session's tests take the entries for SDL's Wayland driver as well, the others not. Stacks
# are unwound from the unwind tables, not the frame pointers that system libraries lack: a leak
# inside a library that SDL loads and unloads again (EGL and Mesa, libdecor's plugin) then still
# shows the SDL frames it came through, where the suppressions find it; a fast stack is one frame
# deep, inside a module that is gone by the exit.
leaks() { echo "suppressions=$1:print_suppressions=0:fast_unwind_on_malloc=0"; }
wayland_leaks="$build/sanitizer-leaks-wayland.supp"
cat "$root/scripts/sanitizer-leaks.supp" "$root/scripts/sanitizer-leaks-wayland.supp" >"$wayland_leaks"

status=0
# The native Wayland client's tests (label native) apart, with the suppressions of SDL's Wayland
# driver; the others in two runs, the quick ones first.
normal=$(leaks "$root/scripts/sanitizer-leaks.supp")
source "$root/scripts/ctest-stages.sh"
cd "$build"
LSAN_OPTIONS=$normal ctest_stage --output-on-failure --timeout 300 -L 'unit|media' "$@" ||
  status=$?
LSAN_OPTIONS=$normal ctest_stage --output-on-failure --timeout 300 -LE 'unit|media|wine|native' \
  --verbose "$@" || status=$?
LSAN_OPTIONS=$(leaks "$wayland_leaks") ctest_stage --output-on-failure --timeout 300 -L native \
  -LE wine --verbose "$@" || status=$?
ctest_summary
if compgen -G "$reports/*" >/dev/null; then
  for report in "$reports"/*; do
    echo "=== sanitizer report $(basename "$report")"
    cat "$report"
  done
  status=1
fi
exit "$status"
