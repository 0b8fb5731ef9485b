#!/usr/bin/env bash
# Installs what is missing, builds the toy and starts it on the current display. Escape ends it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" run
build="$root/build-run"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKELPO_BUILD_TESTS=OFF \
  -DKELPO_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target kelpo
exec "$build/kelpo"
