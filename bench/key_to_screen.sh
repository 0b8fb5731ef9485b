#!/usr/bin/env bash
# Key-to-screen latency and CPU per key of the real program under Xvfb, at each screen size given.
#
#   bench/key_to_screen.sh [BUILD_DIR] [KEYS] [SIZES...]    (defaults: build, 100, 1920x1080 3840x2160)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
keys=${2:-100}
shift $(($# > 2 ? 2 : $#))
sizes=("$@")
((${#sizes[@]})) || sizes=(1920x1080 3840x2160)
for size in "${sizes[@]}"; do
  exec {fd}<> <(:)
  Xvfb -displayfd "$fd" -screen 0 "${size}x24" -noreset -nolisten tcp 2>/dev/null &
  xvfb=$!
  read -r -u "$fd" number
  export DISPLAY=":$number"
  SDL_AUDIODRIVER=dummy "$build/kelpo" &
  toy=$!
  # Wait for the first frame: the whole screen maroon.
  until [ "$(import -window root -crop 1x1+0+0 -depth 8 txt:- 2>/dev/null | grep -o '#800000')" = "#800000" ]; do
    sleep 0.05
  done
  "$build/bench/kelpo_key_to_screen" "$toy" "$keys"
  kill "$toy" 2>/dev/null || true
  wait "$toy" 2>/dev/null || true
  kill "$xvfb"
  wait "$xvfb" 2>/dev/null || true
done
