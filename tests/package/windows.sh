#!/usr/bin/env bash
# The Windows packages from end to end: the cross build's kelpo.exe with its version details and
# no symbols; CPack's NSIS installer (Debian's makensis) and the zip of the portable program;
# under Wine, the installer run silently (/S) puts the program and its Start-menu shortcut in
# place, the installed program plays (maroon screen, a new colour on a key, the end on Escape),
# and the uninstaller, run silently too, takes all of it away again.
#
#   tests/package/windows.sh [BUILD_DIR]      (default: build-win in the project root)
#
# Configures and builds BUILD_DIR with the mingw-w64 toolchain first.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build-win}
for tool in cmake cpack makensis wine wineboot wineserver Xvfb xdotool import /usr/bin/python3 unzip \
  wrestool x86_64-w64-mingw32-objdump; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup.sh installs it)"; exit 2; }
done

echo "configuring and building kelpo.exe with mingw-w64 in $build"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.toolchain.cmake" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null || exit 2
cmake --build "$build" -j2 --target kelpo || exit 2
build=$(cd "$build" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
installer=$build/kelpo-$version-win64.exe
zip=$build/kelpo-$version-win64.zip
rm -f "$installer" "$zip"
echo "making the installer and the zip with cpack (makensis)"
(cd "$build" && cpack >"$build/cpack.log" 2>&1) || { cat "$build/cpack.log"; exit 2; }

# shellcheck source=../checks.sh
source "$here/../checks.sh"

work=$(mktemp -d "$build/kelpo-winpkg.XXXXXX")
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

# --- the program and the packages as files ---
exe=$build/kelpo.exe
check "kelpo.exe carries no symbol table" \
  bash -c '! x86_64-w64-mingw32-objdump -t "$1" | grep -q "\.text"' _ "$exe"
wrestool -x --raw --type=16 "$exe" >"$work/version.res" 2>/dev/null
check "kelpo.exe's version details name the product, its description, $version and the copyright" \
  /usr/bin/python3 - "$work/version.res" "$version" <<'PY'
import sys
# The strings of a VS_VERSIONINFO resource: UTF-16 text between zero padding, each key after its
# header's three words (length, value length, and type 1 for text), its value after the key.
words = [w for w in open(sys.argv[1], "rb").read().decode("utf-16-le", "replace").split("\0") if w]
strings = {k.rsplit("\x01", 1)[1]: v for k, v in zip(words, words[1:]) if "\x01" in k}
want = {"ProductName": "kelpo", "ProductVersion": sys.argv[2], "FileVersion": sys.argv[2]}
bad = [k for k, v in want.items() if strings.get(k) != v]
if "keyboard-and-mouse toy" not in strings.get("FileDescription", ""):
    bad.append("FileDescription")
if "Copyright (c) 2026 the kelpo developers" not in strings.get("LegalCopyright", ""):
    bad.append("LegalCopyright")
if bad:
    print("   wrong or missing: " + ", ".join(bad))
sys.exit(bool(bad))
PY
check "the installer was made ($(stat -c %s "$installer" 2>/dev/null) bytes)" test -s "$installer"
check "the zip holds the portable kelpo.exe, README.md and LICENSE" \
  bash -c 'diff <(unzip -Z1 "$1" | sort) <(printf "%s\n" "$2/LICENSE" "$2/README.md" "$2/kelpo.exe")' \
  _ "$zip" "kelpo-$version-win64"
unzip -q -d "$work/zip" "$zip"
check "the zipped kelpo.exe is the built one" cmp -s "$work/zip/kelpo-$version-win64/kelpo.exe" "$exe"

# --- a virtual screen and a fresh Wine prefix ---
width=1024
height=768
Xvfb -displayfd 3 -screen 0 ${width}x${height}x24 -noreset -nolisten tcp 3>"$work/display" \
  2>"$work/xvfb.log" &
xvfb_pid=$!
wait_for 10 test -s "$work/display" || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 2; }
export DISPLAY=:$(head -n1 "$work/display")
export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
own_desktop "$work"
start=$(now)
echo "making a fresh Wine prefix (wineboot)"
wineboot -i >"$work/wineboot.log" 2>&1
wineserver -w
# Without a window manager, Wine's managed windows make window destruction stall for 2 s.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
wineserver -w
echo "wineboot: $(since "$start") s"

drive_c=$WINEPREFIX/drive_c
installed=$drive_c/Program\ Files/kelpo
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\kelpo'
shortcuts() { find "$drive_c" -iname 'Kelpo.lnk' 2>/dev/null; }

# --- silent install ---
start=$(now)
echo "running the installer silently (/S)"
timeout 120 wine "$installer" /S >"$work/install.log" 2>&1
status=$?
wineserver -w
check "the installer ran silently with exit code 0 (status $status, $(since "$start") s)" \
  test $status -eq 0
check "it installed kelpo.exe under Program Files, the built one" cmp -s "$installed/kelpo.exe" "$exe"
check "it installed the uninstaller" test -f "$installed/Uninstall.exe"
link=$(shortcuts | head -n1)
check "it made the Start-menu shortcut (${link#"$drive_c/"})" \
  bash -c '[[ $1 == *"/Start Menu/Programs/"* ]]' _ "$link"
check "it registered the uninstaller with Windows" \
  wine reg query "$uninstall_key" /v UninstallString

# --- the installed program ---
exe_win='C:\Program Files\kelpo\kelpo.exe'
out=$(timeout 60 wine "$exe_win" --version 2>/dev/null | tr -d '\r' | head -n1)
check "the installed kelpo.exe --version says kelpo $version (got: $out)" test "$out" = "kelpo $version"

shot=$work/shot.ppm
take_shot() { import -window root -depth 8 "ppm:$shot" 2>/dev/null; }
colour_at() { /usr/bin/python3 "$root/tests/wine/screen.py" pixel "$shot" "$1" "$2"; }
pixel_is() { take_shot && [ "$(colour_at "$1" "$2")" = "$3" ]; }
pixel_is_not() {
  take_shot && c=$(colour_at "$1" "$2") && [[ $c =~ ^[0-9A-F]{6}$ ]] && [ "$c" != "$3" ]
}
# The empty screen before a window shows is black: a colour that is neither counts as painted.
painted_other_than() { pixel_is_not "$@" && [ "$c" != 000000 ]; }
running() { kill -0 "$kelpo_pid" 2>/dev/null; }
exited() { ! running; }
far_x=$((width - 4))
far_y=$((height - 4))

wine "$exe_win" >"$work/kelpo.log" 2>&1 &
kelpo_pid=$!
check "the installed program covers the screen in maroon" wait_for 30 pixel_is $far_x $far_y 800000
xdotool key a
check "a key changes the colour" wait_for 5 painted_other_than $far_x $far_y 800000
start=$(now)
xdotool key Escape
wait_for 10 exited
took=$(since "$start")
running && kill "$kelpo_pid"
wait "$kelpo_pid"
status=$?
kelpo_pid=""
check "Escape ends it with exit code 0 (status $status), not before 1.5 s ($took s)" \
  /usr/bin/python3 -c "import sys; sys.exit(not (sys.argv[1] == '0' and 1.45 <= float(sys.argv[2])))" \
  $status "$took"

# --- silent uninstall: the uninstaller copies itself away and runs from there ---
start=$(now)
timeout 120 wine 'C:\Program Files\kelpo\Uninstall.exe' /S >"$work/uninstall.log" 2>&1
wineserver -w
echo "uninstall: $(since "$start") s"
check "the uninstaller removed the program's folder" test ! -e "$installed"
check "and the Start-menu shortcut" test -z "$(shortcuts)"
check "and its Start-menu folder" test -z "$(find "$drive_c" -ipath '*Start Menu/Programs/kelpo' 2>/dev/null)"
check "and its registration with Windows" bash -c '! wine reg query "$1" >/dev/null 2>&1' _ "$uninstall_key"

finish_checks
