# What the shell-script tests share, sourced by each: checks that are counted and summed up at the
# end, a clock, and waiting by polling with a deadline.
#
#   check DESCRIPTION COMMAND...               counts COMMAND's outcome and says it
#   check_within DESCRIPTION SECONDS COMMAND... waits up to SECONDS for COMMAND, then checks it
#   wait_for SECONDS COMMAND...                 polls COMMAND every 50 ms; fails after SECONDS
#   now / since START                           seconds since the epoch; seconds since START
#   finish_checks                               "N passed, N failed"; fails if one did
#   own_desktop DIR                             HOME, the XDG folders, TMPDIR in DIR (see there)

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

# The programs a test starts (Wine and its server, a window manager) get HOME, the XDG folders, a
# runtime folder (mode 0700) and TMPDIR in the test's own folder DIR, and none of the host
# desktop's displays, session bus, sound server or settings; the cursor theme is set.
own_desktop() {
  local name
  for name in $(compgen -e); do
    case $name in
      XDG_* | SDL_* | PULSE_* | PIPEWIRE_* | XCURSOR_* | GTK_* | GDK_* | QT_* | KDE_* | GNOME_* | \
        GSETTINGS_* | IBUS_* | WLR_* | XKB_* | LC_* | WAYLAND_DISPLAY | XAUTHORITY | XMODIFIERS | \
        DBUS_SESSION_BUS_ADDRESS | DESKTOP_SESSION | SESSION_MANAGER | LANGUAGE) unset "$name" ;;
    esac
  done
  export HOME=$1/home XDG_RUNTIME_DIR=$1/runtime TMPDIR=$1/tmp
  export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache
  export XDG_DATA_HOME=$HOME/.local/share XDG_STATE_HOME=$HOME/.local/state
  export XDG_CONFIG_DIRS=/etc/xdg XDG_DATA_DIRS=/usr/local/share:/usr/share
  export LANG=C.UTF-8 XCURSOR_THEME=Adwaita XCURSOR_SIZE=24
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$TMPDIR"
  mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
}
