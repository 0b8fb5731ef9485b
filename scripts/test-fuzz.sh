#!/usr/bin/env bash
# Builds every libFuzzer target with clang (AddressSanitizer and UndefinedBehaviorSanitizer on)
# in a build folder of its own and runs each briefly from the committed corpus: any crash, leak,
# sanitizer report or time-out fails the run. KELPO_FUZZ_SECONDS sets the time per target (30 s
# by default); fuzz/README.md says how to run them for longer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
seconds=${KELPO_FUZZ_SECONDS:-30}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DKELPO_BUILD_FUZZERS=ON -DKELPO_BUILD_TESTS=OFF \
  -DKELPO_BUILD_BENCHMARKS=OFF
# target, corpus folder, dictionary
targets=(
  "fuzz_wave wave wave.dict"
  "fuzz_bmp bmp -"
  "fuzz_icon icon -"
  "fuzz_form form form.dict"
  "fuzz_form_build form form.dict"
  "fuzz_instance instance -"
  "fuzz_x_replies x_replies -"
  "fuzz_sound_format sound_format -"
  "fuzz_xkb_keymap xkb_keymap -"
  "fuzz_key_repeat key_repeat -"
  "fuzz_wayland_output wayland_output -"
)
names=()
for t in "${targets[@]}"; do names+=("${t%% *}"); done
cmake --build "$build" -j"$(nproc)" --target "${names[@]}"

work=$(mktemp -d "$build/fuzz-corpus.XXXXXX")
trap 'rm -rf "$work"' EXIT
for t in "${targets[@]}"; do
  read -r name corpus dict <<<"$t"
  mkdir -p "$work/$name"
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
    -artifact_prefix="$build/$name-")
  [ "$dict" = - ] || args+=(-dict="$root/fuzz/$dict")
  echo "=== $name, $seconds s"
  # The first folder collects what the run finds; the committed corpus is only read.
  if ! "$build/fuzz/$name" "${args[@]}" "$work/$name" "$root/fuzz/corpus/$corpus" \
    >"$work/$name.log" 2>&1; then
    cat "$work/$name.log"
    echo "$name found a fault: the input is in $build/$name-*"
    exit 1
  fi
  grep -E "^stat::number_of_executed_units|^#[0-9]+.*DONE" "$work/$name.log" || true
done
