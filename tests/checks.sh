# What the shell-script tests share, sourced by each: checks that are counted and summed up at the
# end, a clock, and waiting by polling with a deadline.
#
#   check DESCRIPTION COMMAND...               counts COMMAND's outcome and says it
#   check_within DESCRIPTION SECONDS COMMAND... waits up to SECONDS for COMMAND, then checks it
#   wait_for SECONDS COMMAND...                 polls COMMAND every 50 ms; fails after SECONDS
#   now / since START                           seconds since the epoch; seconds since START
#   finish_checks                               "N passed, N failed"; fails if one did

passed=0
failed=0

check() {
  local what=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
    echo "ok: $what"
  else
    failed=$((failed + 1))
    echo "FAILED: $what"
  fi
}

# Microseconds since the epoch, from bash's own clock (its decimal sign follows the locale).
_micros() { local t=${EPOCHREALTIME//[.,]/}; echo $((10#$t)); }
now() { _micros; }
since() {
  local d=$(($(_micros) - $1))
  printf '%d.%02d\n' $((d / 1000000)) $((d % 1000000 / 10000))
}

wait_for() {
  local whole=${1%.*} fraction=0
  [[ $1 == *.* ]] && fraction=${1#*.}000000
  local end=$(($(_micros) + 10#${whole:-0} * 1000000 + 10#${fraction:0:6}))
  shift
  until "$@"; do
    (($(_micros) < end)) || return 1
    sleep 0.05
  done
}

check_within() {
  local what=$1 limit=$2 begin status
  shift 2
  begin=$(now)
  wait_for "$limit" "$@"
  status=$?
  check "$what ($(since "$begin") s)" test $status -eq 0
}

finish_checks() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
