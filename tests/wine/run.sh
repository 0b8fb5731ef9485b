#!/usr/bin/env bash
# Runs the Windows build under Wine on a virtual X screen of its own:
#   1. the backend test program (tests/wine/Win32BackendTest.cpp);
#   2. kelpo.exe end to end, on screens of 1024 x 768, 1366 x 768 and 1920 x 1080: maroon screen,
#      the cat under the pointer held in the top-left 400 x 300 and carried by small moves, a
#      right click bringing the dog, a key changing the colour, Alt+Esc reacting as a key without
#      ending the program, Escape ending it with exit code 0 about 1.5 s later and the pointer
#      free again; and the sound each step plays, captured through an ALSA file plugin;
#   3. the screen changing during play: started at 1280 x 1024, raised to 1920 x 1200 and lowered
#      to 1024 x 768 with xrandr, the window covering the whole screen each time (every corner in
#      the play colour after a key), the pointer held in the top-left 400 x 300 and the cat staying
#      within reach; then under openbox, with managed windows, the pointer held once a key shows
#      that the keys are the play window's, Alt+Tab to another window, which gets a click inside
#      the corner and leaves the pointer free, and Alt+Tab back: held and playing on as before,
#      and a resolution raised there too;
#   4. under icewm, which offers Wine's managed windows the focus in a way Wine's request for it
#      loses: a plain Win32 program (helpers/focus_probe.cpp) shows what Wine does there, and the
#      play window, told by Win32 that it is in front with the focus though no key comes to it,
#      leaves the pointer free (another client can grab it); held once a key comes to it.
#
#   tests/wine/run.sh [BUILD_DIR]      (default: build-win beside this script's project)
#
# Builds nothing: build the targets kelpo, Win32BackendTest and wine_focus_probe first
# (tests/wine/build-and-run.sh does), and the native e2e_x11_probe (E2E_X11_PROBE names it;
# default: the native build that holds BUILD_DIR). Closes with "N passed, N failed"; exits 1 if a
# check failed, 2 if it could not run.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build-win}" 2>/dev/null && pwd) || { echo "no build directory ${1:-}"; exit 2; }
kelpo=$build/kelpo.exe
backend_test=$build/tests/wine/Win32BackendTest.exe
focus_probe=$build/tests/wine/wine_focus_probe.exe
x11_probe=${E2E_X11_PROBE:-$build/../tests/e2e/e2e_x11_probe}
assets=$(sed -n 's/^KELPO_ASSETS_DIR:PATH=//p' "$build/CMakeCache.txt" 2>/dev/null)
assets=${assets:-$root/assets}
sizes=("1024 768" "1366 768" "1920 1080")
read -r width height <<<"${sizes[0]}"

for tool in wine wineboot wineserver Xvfb xdotool xprop icewm openbox import /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup.sh installs it)"; exit 2; }
done

# shellcheck source=../checks.sh
source "$here/../checks.sh"

work=$(mktemp -d "$build/kelpo-wine.XXXXXX")
xvfb_pid=""
kelpo_pid=""
wm_pid=""
other_pid=""
cleanup() {
  [ -n "$kelpo_pid" ] && kill "$kelpo_pid" 2>/dev/null
  [ -n "$other_pid" ] && kill "$other_pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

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
# stream the driver opens is piped into a file of its own, named by the pid of the shell that
# pipes it ($$ left out of the quotes that keep a folder with a space in its name in one piece).
own_desktop "$work"
mkdir -p "$work/sound"
cat >"$HOME/.asoundrc" <<EOF
pcm.!default {
  type file
  slave.pcm "null"
  file "|cat > '$work/sound/stream-'\$\$'.wav'"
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
  # Not before its goodbye has had its 1.5 s; how much later is the loaded machine's, not ours
  # (the wait above allows 10 s).
  check "not before 1.5 s after the key (took $took s)" \
    /usr/bin/python3 -c "import sys; sys.exit(not 1.45 <= float(sys.argv[1]))" "$took"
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

# --- 3. the screen changing during play, and another program in front meanwhile ---
# Xvfb's RandR goes no larger than the size the server started with: the screen starts at the
# largest mode used, and the play at a smaller one.
add_modes() {
  xrandr --newmode kelpo-1280x1024 108.00 1280 1328 1440 1688 1024 1025 1028 1066 +hsync +vsync &&
    xrandr --addmode screen kelpo-1280x1024 &&
    xrandr --newmode kelpo-1024x768 65.00 1024 1048 1184 1344 768 771 777 806 -hsync -vsync &&
    xrandr --addmode screen kelpo-1024x768
}
resolution() {  # resolution W H
  local mode=kelpo-$1x$2
  [ "$1x$2" = 1920x1200 ] && mode=1920x1200
  xrandr --output screen --mode "$mode"
}
# The screen is W x H, its four corners show COLOUR (or, with not:COLOUR, one colour that is not
# COLOUR), and whatever shows another colour fits in one picture (the cat is 250 x 236, the dog
# 241 x 302).
covered_by() {  # covered_by W H [not:]COLOUR
  local size colour box bw bh
  take_shot || return 1
  read -r size colour box <<<"$(/usr/bin/python3 "$here/screen.py" cover "$shot")"
  [ "$size" = "$1x$2" ] && [[ $colour =~ ^[0-9A-F]{6}$ ]] || return 1
  case $3 in
    not:*) [ "$colour" != "${3#not:}" ] || return 1 ;;
    *) [ "$colour" = "$3" ] || return 1 ;;
  esac
  IFS=x read -r bw bh <<<"$box"
  [ "$bw" -le 250 ] && [ "$bh" -le 302 ]
}
screen_colour() { /usr/bin/python3 "$here/screen.py" cover "$shot" | cut -d' ' -f2; }
start_kelpo() {
  streams=()
  rm -f "$work"/sound/*
  wine "$kelpo" >"$work/kelpo.log" 2>&1 &
  kelpo_pid=$!
}
end_kelpo() {  # end_kelpo: Escape ends it with exit code 0, and the pointer is free again
  local status
  xdotool key Escape
  wait_for 10 exited
  running && kill "$kelpo_pid"
  wait "$kelpo_pid"
  status=$?
  kelpo_pid=""
  check "Escape ends the program with exit code 0 (status $status)" test $status -eq 0
  xdotool mousemove 900 700
  check_within "the pointer is free again" 2 pointer_is 900 700
}

screen_changes() {
  local colour
  echo "--- the screen changing during play: 1280 x 1024, raised to 1920 x 1200, lowered to 1024 x 768"
  test_start=$(now)
  start_screen 1920 1200
  check "xrandr adds the modes and sets 1280 x 1024" eval 'add_modes && resolution 1280 1024'
  start_kelpo
  check_within "the screen turns maroon" 30 covered_by 1280 1024 800000
  check_within "the cat's grab point is under the pointer at (399, 299)" 5 \
    picture_is_at "$cat_bmp" 299 199

  resolution 1920 1200
  check_within "raised to 1920 x 1200, the window covers the whole screen" 5 \
    covered_by 1920 1200 800000
  xdotool mousemove 1500 1000
  check_within "the pointer is held at (399, 299)" 2 pointer_is 399 299
  check "the cat stays where it was, within reach" picture_is_at "$cat_bmp" 299 199
  xdotool key a
  check_within "a key paints every corner of the raised screen" 3 \
    covered_by 1920 1200 not:800000
  colour=$(screen_colour)
  echo "   colour now $colour"

  resolution 1024 768
  check_within "lowered to 1024 x 768, the window covers it in the same colour" 5 \
    covered_by 1024 768 "$colour"
  xdotool mousemove 900 700
  check_within "the pointer is held at (399, 299)" 2 pointer_is 399 299
  xdotool key b
  check_within "a key paints every corner of the lowered screen" 3 covered_by 1024 768 "not:$colour"
  check "the cat is where it was" picture_is_at "$cat_bmp" 299 199
  xdotool click 3
  check_within "a right click on the cat shows the dog at its corner" 3 \
    picture_is_at "$dog_bmp" 299 199
  end_kelpo
  echo "screen changes: $(since "$test_start") s"
}

# The window openbox has in front: its id, and whether it is the play window.
active_window() { xprop -root _NET_ACTIVE_WINDOW | sed -n 's/.* # \(0x[0-9a-f]*\).*/\1/p'; }
active_is() {  # active_is WM_NAME_OR_CLASS: the window in front names it in WM_CLASS or WM_NAME
  local w
  w=$(active_window) && [ -n "$w" ] && xprop -id "$w" WM_CLASS WM_NAME 2>/dev/null | grep -qF "\"$1\""
}
presses_seen() { grep -c '^ButtonPress' "$work/other.log"; }
# No client holds the X pointer: another one grabs it (and lets it go at once).
pointer_grabbable() {
  [ "$(echo | timeout 5 "$x11_probe" trygrab pointer 2>/dev/null | head -n1)" = "keyboard -1 pointer 0" ]
}

another_program() {
  local colour presses
  echo "--- another program in front and back, under openbox"
  test_start=$(now)
  # Under a window manager Wine's windows are managed, as on any desktop: openbox lists the play
  # window among those Alt+Tab switches to.
  wine reg delete 'HKCU\Software\Wine\X11 Driver' /v Managed /f >/dev/null 2>&1
  wineserver -w
  openbox >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  wait_for 10 eval 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
  # The other program: a window inside the pointer's corner, so that under Windows' rules too
  # (a confinement is a clip, not a capture) it can be clicked while it is in front.
  xev -geometry 300x200+40+40 >"$work/other.log" 2>&1 &
  other_pid=$!
  # openbox now and then keeps a new window from the focus (its focus-stealing prevention, after
  # the keys the last part sent); bring it forward as a click on its entry in a task list would.
  wait_for 10 eval 'xdotool search --name "^Event Tester$" >/dev/null' || true
  if ! wait_for 2 active_is "Event Tester"; then
    xdotool search --limit 1 --name "^Event Tester$" windowactivate 2>/dev/null || true
  fi
  check_within "the other window comes to the front" 10 active_is "Event Tester"

  start_kelpo
  check_within "the play window comes to the front" 30 active_is kelpo.exe
  check_within "the screen turns maroon" 10 covered_by 1024 768 800000
  # With the window manager's windows, Wine's word that the window is in front with the focus is
  # not taken as the keys' being the window's (see part 4): a key shows it. Until then the
  # pointer is free, and the cat goes where it goes.
  xdotool key a
  check_within "a key reacts" 3 covered_by 1024 768 not:800000
  xdotool mousemove 900 700
  check_within "the pointer is held at (399, 299)" 2 pointer_is 399 299
  check_within "the cat's grab point is under the pointer" 3 picture_is_at "$cat_bmp" 299 199

  xdotool key alt+Tab
  check_within "Alt+Tab brings the other window to the front" 5 active_is "Event Tester"
  check_within "the pointer is free: another program can grab it" 3 pointer_grabbable
  presses=$(presses_seen)
  xdotool mousemove 200 150
  xdotool click 1
  check_within "a click in the corner reaches the other window" 3 \
    eval '[ "$(presses_seen)" -gt "$presses" ]'
  check "the program is still running" running

  xdotool key alt+Tab
  check_within "Alt+Tab brings the play window back" 5 active_is kelpo.exe
  take_shot
  colour=$(screen_colour)
  xdotool key b
  check_within "a key reacts" 3 covered_by 1024 768 "not:$colour"
  xdotool mousemove 900 700
  check_within "back in front, the pointer is held at (399, 299) again" 3 pointer_is 399 299
  check_within "the cat is where it was" 3 \
    picture_is_at "$cat_bmp" 299 199

  resolution 1280 1024
  check_within "raised to 1280 x 1024 under openbox, the window covers the screen" 5 \
    covered_by 1280 1024 "$(screen_colour)"
  xdotool mousemove 900 700
  check_within "the pointer is held at (399, 299)" 2 pointer_is 399 299
  end_kelpo

  kill "$other_pid" "$wm_pid" 2>/dev/null
  wait "$other_pid" "$wm_pid" 2>/dev/null
  other_pid=""
  wm_pid=""
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  echo "another program: $(since "$test_start") s"
}

# --- 4. under icewm, where Wine's managed windows may never get the keyboard ---
# icewm offers a newly shown window the focus (WM_TAKE_FOCUS, as Wine's windows ask); Wine makes
# the window its foreground window and asks the X server for the focus with the offer's time, and
# the server has dropped that request on every run here. Win32 then says the window is in front
# with the focus while the keys go to icewm's own window, and a clip set then is an X pointer grab
# that keeps every click from icewm. What a plain Win32 program meets there is shown first.
# The shown X window of a program, by its class (Wine's hidden group leader has the same class).
x_window_of() { xdotool search --limit 1 --onlyvisible --class "^$1\$" 2>/dev/null; }
x_focus() { xdotool getwindowfocus getwindowname 2>/dev/null || echo none; }
# The pointer goes where it is sent, and no client holds it.
pointer_free() { pointer_grabbable && xdotool mousemove 900 700 && pointer_is 900 700; }
throughout() {  # throughout SECONDS COMMAND...: COMMAND holds at every look for SECONDS
  local end=$(($(now) + $1 * 1000000))
  shift
  while (($(now) < end)); do
    "$@" || return 1
    sleep 0.2
  done
}

focus_withheld() {
  local probe_pid probe_in window colour heard status
  echo "--- under icewm, with managed windows"
  test_start=$(now)
  start_screen 1024 768
  wine reg delete 'HKCU\Software\Wine\X11 Driver' /v Managed /f >/dev/null 2>&1
  wineserver -w
  icewm >"$work/icewm.log" 2>&1 &
  wm_pid=$!
  check_within "icewm runs" 10 eval 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'

  # A plain Win32 program that clips the pointer to the corner at once, with no rule of its own:
  # what Win32 tells it, whether a key reaches it, whether its clip holds the X pointer. It ends
  # when its standard input, a pipe of ours, closes.
  mkfifo "$work/probe.in"
  wine "$focus_probe" clip 0 0 400 300 <"$work/probe.in" >"$work/probe.log" 2>&1 &
  probe_pid=$!
  exec {probe_in}>"$work/probe.in"
  check_within "a plain Win32 program shows its window" 30 grep -q '^foreground' "$work/probe.log"
  wait_for 5 eval 'window=$(x_window_of wine_focus_probe.exe); [ -n "$window" ]'
  wait_for 3 eval '[ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ]'
  xdotool key a
  heard=no
  wait_for 2 grep -q '^key' "$work/probe.log" && heard=yes
  echo "   a plain Win32 program: Win32 says \"$(grep '^foreground' "$work/probe.log" | tail -n1)\";" \
    "the X focus is on \"$(x_focus)\"; a key reached it: $heard;" \
    "its clip holds the X pointer: $(pointer_grabbable && echo no || echo yes)"
  exec {probe_in}>&-
  wait_for 10 eval '! kill -0 $probe_pid 2>/dev/null'
  wait "$probe_pid" 2>/dev/null

  start_kelpo
  check_within "the play window shows maroon" 30 pixel_is 1000 20 800000
  check_within "the cat is shown" 5 picture_shown "$cat_bmp"
  wait_for 5 eval 'window=$(x_window_of kelpo.exe); [ -n "$window" ]'
  echo "   the X focus is on \"$(x_focus)\""
  # Wine sets a clip again, and drops it, for a while after the window comes to the front: the
  # pointer must stay free throughout, not just at one look.
  check "with no key come to the play window, the pointer stays free: another program can grab it" \
    throughout 6 pointer_free
  take_shot
  colour=$(colour_at 1000 20)
  xdotool key a
  if wait_for 3 pixel_is_not 1000 20 "$colour"; then
    echo "   the key came to the play window"
    xdotool mousemove 900 700
    check_within "a key came to it: the pointer is held at (399, 299)" 3 pointer_is 399 299
    xdotool key Escape
  else
    echo "   the key did not come to the play window"
    check "no key comes to it: the pointer stays free" throughout 3 pointer_free
    # Asked to close as a window manager asks.
    "$x11_probe" close "$window"
  fi
  wait_for 10 exited
  running && kill "$kelpo_pid"
  wait "$kelpo_pid"
  status=$?
  kelpo_pid=""
  check "the program ends with exit code 0 (status $status)" test $status -eq 0
  check_within "the pointer is free" 2 pointer_free

  kill "$wm_pid" 2>/dev/null
  wait "$wm_pid" 2>/dev/null
  wm_pid=""
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  echo "under icewm: $(since "$test_start") s"
}

if [ ! -f "$kelpo" ]; then
  check "kelpo.exe was built" false
else
  for size in "${sizes[@]}"; do
    read -r w h <<<"$size"
    [ "$w $h" = "$width $height" ] || start_screen "$w" "$h"
    end_to_end "$w" "$h"
  done
  screen_changes
  another_program
  if [ -f "$focus_probe" ] && [ -x "$x11_probe" ]; then
    focus_withheld
  else
    check "wine_focus_probe.exe and e2e_x11_probe were built" false
  fi
fi

finish_checks
