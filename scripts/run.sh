#!/usr/bin/env bash
# Installs what is missing, builds the toy and starts it on the current display. Escape ends it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target kelpo
exec "$build/kelpo"
