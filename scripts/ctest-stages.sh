# shellcheck shell=bash
# Sourced by the test scripts. Each ctest run is a stage whose failed tests are kept; at the end
# ctest_summary names every failed test of every stage with the last lines of its output, so that
# the end of a long log, which may be all a CI page shows, says what failed and why.
# Call both from the build folder.
ctest_failed=()

# ctest_stage ARGS...: ctest with ARGS; its status is returned.
ctest_stage() {
  local logs="Testing/stages" log status=0 test
  mkdir -p "$logs"
  log=$(mktemp "$logs/stage.XXXXXX")
  rm -f Testing/Temporary/LastTestsFailed.log
  ctest --output-log "$log" "$@" || status=$?
  if [ "$status" -ne 0 ] && [ -f Testing/Temporary/LastTestsFailed.log ]; then
    while IFS= read -r test; do
      [ -n "$test" ] && ctest_failed+=("$log|$test")
    done <Testing/Temporary/LastTestsFailed.log
  fi
  return "$status"
}

# The verbose stages prefix each line of a test's output with its number; the quiet ones print it
# after the test's result line.
ctest_summary() {
  [ "${#ctest_failed[@]}" -eq 0 ] && return 0
  local entry log test number name
  echo "=== ${#ctest_failed[@]} failed:"
  for entry in "${ctest_failed[@]}"; do
    log=${entry%%|*} test=${entry#*|}
    number=${test%%:*} name=${test#*:}
    echo "--- $name: the end of its output"
    {
      grep -a "^$number: " "$log" ||
        awk -v n="$number" '
          $0 ~ "Test +#" n ":" { on = 1; next }
          on && /^ *([0-9]+\/[0-9]+ Test +#|Start +[0-9]+:|[0-9]+% tests passed)/ { exit }
          on && !/^\[[A-Z_]+\] *$/ { print }' "$log"
    } | tail -n 30 | sed 's/^/    /'
  done
}
