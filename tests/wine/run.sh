#!/usr/bin/env bash
# Runs the Windows build under Wine on a virtual X screen of its own:
#   1. the backend test program (tests/wine/Win32BackendTest.cpp);
#   2. kelpo.exe end to end, on screens of 1024 x 768, 1366 x 768 and 1920 x 1080: maroon screen,
#      the cat under the pointer held in the top-left 400 x 300 and carried by small moves, a
#      right click bringing the dog, a key changing the colour, Alt+Esc reacting as a key without
#      ending the program, Escape ending it with exit code 0 about 1.5 s later and the pointer
#      free again; and the sound each step plays, captured through an ALSA file plugin.
#
#   tests/wine/run.sh [BUILD_DIR]      (default: build-win beside this script's project)
#
# Builds nothing: build the targets kelpo and Win32BackendTest first (tests/wine/build-and-run.sh
# does both). Closes with "N passed, N failed"; exits 1 if a check failed, 2 if it could not run.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build-win}" 2>/dev/null && pwd) || { echo "no build directory ${1:-}"; exit 2; }
kelpo=$build/kelpo.exe
backend_test=$build/tests/wine/Win32BackendTest.exe
assets=$(sed -n 's/^KELPO_ASSETS_DIR:PATH=//p' "$build/CMakeCache.txt" 2>/dev/null)
assets=${assets:-$root/assets}
sizes=("1024 768" "1366 768" "1920 1080")
read -r width height <<<"${sizes[0]}"

for tool in wine wineboot wineserver Xvfb xdotool import /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup.sh installs it)"; exit 2; }
done

passed=0
failed=0
check() {  # check DESCRIPTION COMMAND...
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
# Waits for COMMAND to succeed within SECONDS, and says how long it took.
check_within() {  # check_within DESCRIPTION SECONDS COMMAND...
  local what=$1 limit=$2 begin status
  shift 2
  begin=$(now)
  wait_for "$limit" "$@"
  status=$?
  check "$what ($(since "$begin") s)" test $status -eq 0
}
now() { date +%s.%N; }
since() { /usr/bin/python3 -c "import sys; print(f'{float(sys.argv[2]) - float(sys.argv[1]):.2f}')" "$1" "$(now)"; }

work=$(mktemp -d "$build/kelpo-wine.XXXXXX")
xvfb_pid=""
kelpo_pid=""
cleanup() {
  [ -n "$kelpo_pid" ] && kill "$kelpo_pid" 2>/dev/null
  [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Polls COMMAND every 50 ms until it succeeds or SECONDS pass.
wait_for() {  # wait_for SECONDS COMMAND...
  local limit=$1
  shift
  local end
  end=$(/usr/bin/python3 -c "import sys,time; print(time.time() + float(sys.argv[1]))" "$limit")
  until "$@"; do
    /usr/bin/python3 -c "import sys,time; sys.exit(time.time() < float(sys.argv[1]))" "$end" && return 1
    sleep 0.05
  done
}

# --- a virtual screen of our own, on a display number the server picks itself ---
# -noreset: without it the server resets between separate xdotool calls and the pointer jumps.
# Wine's server keeps the display it started on: it is ended before the screen changes.
start_screen() {  # start_screen WIDTH HEIGHT
  [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null && wineserver -w
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 "$1x$2x24" -noreset -nolisten tcp 3>"$work/display" \
    2>"$work/xvfb.log" &
  xvfb_pid=$!
  wait_for 10 test -s "$work/display" || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 2; }
  export DISPLAY=:$(head -n1 "$work/display")
}
start_screen $width $height

# --- a fresh 64-bit Wine prefix ---
export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The sound goes to files: HOME holds the ALSA configuration that Wine's ALSA driver reads. Each
# stream the driver opens is piped into a file of its own.
export HOME=$work/home
mkdir -p "$HOME" "$work/sound"
cat >"$HOME/.asoundrc" <<EOF
pcm.!default {
  type file
  slave.pcm "null"
  file "|cat > $work/sound/stream-\$\$.wav"
  format "wav"
}
EOF
echo "making a fresh Wine prefix (wineboot)"
start=$(now)
wineboot -i >"$work/wineboot.log" 2>&1
wineserver -w
# Without a window manager, Wine's managed windows make window destruction stall for 2 s.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
wineserver -w
echo "wineboot: $(since "$start") s"

# --- 1. the backend on its own ---
if [ -x "$backend_test" ] || [ -f "$backend_test" ]; then
  start=$(now)
  timeout 180 wine "$backend_test" $width $height "$assets" >"$work/backend.log" 2>&1
  status=$?
  sed -n '/^FAILED/p;$p' "$work/backend.log"
  check "Win32BackendTest ($(since "$start") s)" test $status -eq 0
else
  check "Win32BackendTest.exe was built" false
fi
rm -f "$work"/sound/*

# --- 2. kelpo.exe end to end ---
shot=$work/shot.ppm
# ImageMagick's default 16-bit depth would make a 16-bit PPM.
take_shot() { import -window root -depth 8 "ppm:$shot" 2>/dev/null; }
colour_at() { /usr/bin/python3 "$here/screen.py" pixel "$shot" "$1" "$2"; }
pixel_is() {  # pixel_is X Y RRGGBB
  take_shot && [ "$(colour_at "$1" "$2")" = "$3" ]
}
pixel_is_not() {  # a colour was read, and it is another
  local c
  take_shot && c=$(colour_at "$1" "$2") && [[ $c =~ ^[0-9A-F]{6}$ ]] && [ "$c" != "$3" ]
}
picture_at() {  # picture_at BMP: prints "X Y" or "none" for the last screenshot
  /usr/bin/python3 "$here/screen.py" find "$shot" "$1"
}
picture_shown() {  # picture_shown BMP: the picture is on the screen now
  take_shot && [[ $(picture_at "$1") =~ ^-?[0-9]+\ -?[0-9]+$ ]]
}
picture_absent() {
  take_shot && [ "$(picture_at "$1")" = none ]
}
pointer() { xdotool getmouselocation | sed -E 's/x:([-0-9]+) y:([-0-9]+).*/\1 \2/'; }
pointer_is() { [ "$(pointer)" = "$1 $2" ]; }
pointer_inside_corner() {
  local x y
  read -r x y <<<"$(pointer)"
  [ "$x" -ge 0 ] && [ "$x" -lt 400 ] && [ "$y" -ge 0 ] && [ "$y" -lt 300 ]
}
running() { kill -0 "$kelpo_pid" 2>/dev/null; }

# The sound streams in the order they opened: next_stream waits for one not seen before.
streams=()
new_stream() {
  local f known
  for f in "$work"/sound/stream-*.wav; do
    [ -e "$f" ] || continue
    for known in "${streams[@]}"; do [ "$f" = "$known" ] && continue 2; done
    streams+=("$f")
    return 0
  done
  return 1
}
check_sound_starts() {  # check_sound_starts WHAT: a new stream opens within 3 s
  check_within "$1 starts a sound" 3 new_stream
}
sound_of() { /usr/bin/python3 "$here/sound.py" "$1" "$assets"; }
matches() { [[ $1 =~ $2 ]]; }  # matches STRING REGEX
exited() { ! running; }
stays_running() { ! wait_for 2.5 exited; }

cat_bmp=$assets/imgGato.bmp
dog_bmp=$assets/imgCao.bmp
picture_is_at() {  # picture_is_at BMP X Y
  take_shot && [ "$(picture_at "$1")" = "$2 $3" ]
}

end_to_end() {  # end_to_end WIDTH HEIGHT, on a fresh screen of that size
  local width=$1 height=$2 x y
  echo "--- kelpo.exe on $width x $height"
  streams=()
  rm -f "$work"/sound/*
  # A corner the pictures never reach: carried by the confined pointer they stay left of x 541
  # and above y 502.
  local far_x=$((width - 4)) far_y=$((height - 4))
  start=$(now)
  test_start=$start
  wine "$kelpo" >"$work/kelpo.log" 2>&1 &
  kelpo_pid=$!
  check_within "the screen turns maroon" 30 pixel_is $far_x $far_y 800000
  check_within "the cat is shown" 5 picture_shown "$cat_bmp"
  echo "   cat at $(picture_at "$cat_bmp"), pointer at $(pointer)"
  # Sent to its grab point and held at the corner of the pointer's reach, whatever the screen
  # size; the move that reports brings the grab point under the pointer.
  check_within "the cat's grab point is under the pointer at (399, 299)" 3 \
    picture_is_at "$cat_bmp" 299 199
  check "the dog is not shown" picture_absent "$dog_bmp"
  check_sound_starts "the activation"

  check "the pointer starts inside the top-left 400 x 300" pointer_inside_corner
  xdotool mousemove 900 700
  # The X server applies the confinement to the warp itself: the pointer stops at the corner.
  check_within "after a move to (900, 700) the pointer is held at (399, 299)" 2 \
    pointer_is 399 299

  for step in "-20 -10" "-5 -30" "15 25"; do
    read -r x y <<<"$step"
    xdotool mousemove_relative -- "$x" "$y"
    read -r x y <<<"$(pointer)"
    check_within "a small move carries the cat to ($((x - 100)), $((y - 100)))" 3 \
      picture_is_at "$cat_bmp" $((x - 100)) $((y - 100))
  done

  xdotool click 3
  check_within "a right click on the cat shows the dog at its corner" 3 \
    picture_is_at "$dog_bmp" $((x - 100)) $((y - 100))
  echo "   dog at $(picture_at "$dog_bmp")"
  check_sound_starts "the right click"
  check "and the cat is gone" picture_absent "$cat_bmp"
  check "the colour stays maroon" pixel_is $far_x $far_y 800000

  xdotool key a
  check_within "a key changes the colour" 3 pixel_is_not $far_x $far_y 800000
  echo "   colour now $(colour_at $far_x $far_y)"
  check_sound_starts "the key"
  check "the dog is still shown over the new colour" picture_shown "$dog_bmp"

  # Alt+Esc is two keys like any others (Alt, then Escape with Alt held) and no Escape character.
  local colour
  colour=$(colour_at $far_x $far_y)
  xdotool key alt+Escape
  check_within "Alt+Esc changes the colour" 3 pixel_is_not $far_x $far_y "$colour"
  check_sound_starts "Alt+Esc"
  check "Alt+Esc does not end the program (still running 2.5 s later)" stays_running
  # Alt's own key sound, cut off at once by the farewell sound, may not have opened a stream.
  new_stream

  # A second start hands over to the one playing and ends, leaving the pointer alone (on the
  # first screen only: it depends on no screen size).
  if [ "$width $height" = "${sizes[0]}" ]; then
    before=$(pointer)
    start=$(now)
    timeout 60 wine "$kelpo" >"$work/second.log" 2>&1
    status=$?
    check "a second start exits with code 0 (status $status, $(since "$start") s)" test $status -eq 0
    check "and leaves the pointer where it was" pointer_is $before
    xdotool mousemove 900 700
    check_within "the first still holds the pointer" 2 pointer_is 399 299
  fi

  check "the program is still running" running
  start=$(now)
  xdotool key Escape
  wait_for 10 exited
  took=$(since "$start")
  check_sound_starts "Escape"
  running && kill "$kelpo_pid"  # hung: end it, and the status below says so
  wait "$kelpo_pid"
  status=$?
  kelpo_pid=""
  check "Escape ends the program with exit code 0 (status $status)" test $status -eq 0
  check "about 1.5 s after the key (took $took s)" \
    /usr/bin/python3 -c "import sys; sys.exit(not 1.45 <= float(sys.argv[1]) <= 4.0)" "$took"
  xdotool mousemove 900 700
  check_within "the pointer is free again" 2 pointer_is 900 700
  echo "kelpo end to end: $(since "$test_start") s"

  # The sounds: what each stream held, in the order they started. ALSA's null device takes
  # samples faster than they play, so Wine hands over a whole sound at once: a stream shows which
  # sound started and its samples, not when the next one cut it off.
  sounds=()
  for f in "${streams[@]}"; do
    sounds+=("$(sound_of "$f")")
    echo "   sound: ${sounds[-1]}"
  done
  check "five or six sounds played in all, each seen (${#streams[@]} streams opened)" \
    test "$(ls "$work"/sound | wc -l)" -eq ${#streams[@]} -a ${#streams[@]} -ge 5 \
    -a ${#streams[@]} -le 6
  check "the activation plays the cat's voice" matches "${sounds[0]:-}" '^IDR_WAVE_GATO '
  # The dog's voice is MPEG: Wine decodes it to 16-bit PCM at its own rate; 8710 samples in all.
  check "the right click plays the dog's voice, decoded" \
    /usr/bin/python3 -c 'import sys; w = sys.argv[1].split()
sys.exit(not (w[:3] == ["decoded", "11025", "16"] and 7000 <= int(w[3]) <= 9500 and int(w[4]) > 1000))' \
    "${sounds[1]:-none}"
  check "the key plays one of the fourteen key sounds" \
    matches "${sounds[2]:-}" '^IDR_WAVE(1[0-4]|[1-9]) '
  local n=${#sounds[@]}
  check "Escape with Alt held plays the farewell sound, as the Escape key does" \
    matches "${sounds[n - 2]:-}" '^IDR_WAVE_TCHA '
  check "Escape plays the farewell sound" matches "${sounds[n - 1]:-}" '^IDR_WAVE_TCHA whole'
}

if [ ! -f "$kelpo" ]; then
  check "kelpo.exe was built" false
else
  for size in "${sizes[@]}"; do
    read -r w h <<<"$size"
    [ "$w $h" = "$width $height" ] || start_screen "$w" "$h"
    end_to_end "$w" "$h"
  done
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
