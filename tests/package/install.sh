#!/usr/bin/env bash
# `cmake --install` into a temporary prefix, and the checks of what it laid out: the desktop
# entry (desktop-file-validate), the AppStream metainfo (appstreamcli validate --no-net), the
# manual page (groff -man -ww -z), the icons (each PNG the size its folder names), the
# documentation, and the installed program's --help and --version without a display.
#
#   tests/package/install.sh BUILD_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
for tool in desktop-file-validate appstreamcli groff /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup.sh installs it)"; exit 1; }
done
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
id=org.kelpodevs.kelpo
prefix=$(mktemp -d "$build/kelpo-install.XXXXXX")
trap 'rm -rf "$prefix" "$prefix.log"' EXIT

# shellcheck source=../checks.sh
source "$(dirname "$0")/../checks.sh"

cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || { cat "$prefix.log"; exit 1; }
rm -f "$prefix.log"
share=$prefix/share
expected=(
  bin/kelpo
  share/applications/$id.desktop
  share/metainfo/$id.metainfo.xml
  share/icons/hicolor/scalable/apps/$id.svg
  share/man/man6/kelpo.6.gz
  share/doc/kelpo/README.md
  share/doc/kelpo/LICENSE
  share/doc/kelpo/copyright
  share/doc/kelpo/changelog.gz
)
for f in "${expected[@]}"; do check "installs $f" test -f "$prefix/$f"; done
check "the program is executable" test -x "$prefix/bin/kelpo"

desktop=$share/applications/$id.desktop
check "desktop-file-validate passes" desktop-file-validate "$desktop"
key() { sed -n "s/^$1=//p" "$desktop"; }
check "the desktop entry is a game for children" test "$(key Categories)" = "Game;KidsGame;"
check "the desktop entry starts kelpo" test "$(key Exec)" = kelpo
check "the desktop entry's icon is the installed one" test "$(key Icon)" = "$id"
for k in Comment Keywords GenericName; do
  check "the desktop entry has $k in English and pt_BR" \
    test -n "$(key "$k")" -a -n "$(key "$k\[pt_BR\]")"
done

metainfo=$share/metainfo/$id.metainfo.xml
check "appstreamcli validate --no-net passes" appstreamcli validate --no-net "$metainfo"
check "the metainfo's release is $version, its launchable the desktop entry" /usr/bin/python3 - \
  "$metainfo" "$version" "$id.desktop" <<'PY'
import sys
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
ok = (root.get("type") == "desktop-application"
      and [r.get("version") for r in root.iter("release")] == [sys.argv[2]]
      and root.findtext("launchable") == sys.argv[3]
      and root.find("content_rating") is not None
      and root.find("screenshots/screenshot/caption") is not None)
sys.exit(not ok)
PY

man=$share/man/man6/kelpo.6.gz
check "the manual page is clean under groff -man -ww -z" \
  bash -c 'out=$(zcat "$1" | groff -man -ww -z 2>&1) && [ -z "$out" ]' _ "$man"
check "the manual page is in section 6 and names version $version" \
  bash -c 'zcat "$1" | grep -q "^\.TH KELPO 6 .*\"kelpo $2\""' _ "$man" "$version"

# The PNG icons: each file's own width and height (its IHDR) are those of its folder.
check "every PNG icon has the size its folder names" /usr/bin/python3 - "$share/icons/hicolor" <<'PY'
import os, struct, sys
root = sys.argv[1]
sizes = [d for d in os.listdir(root) if d != "scalable"]
bad = []
for d in sizes:
    path = os.path.join(root, d, "apps", "org.kelpodevs.kelpo.png")
    with open(path, "rb") as f:
        head = f.read(24)
    w, h = struct.unpack(">II", head[16:24])
    if head[:8] != b"\x89PNG\r\n\x1a\n" or f"{w}x{h}" != d:
        bad.append(f"{d}: {w}x{h}")
print(f"   {len(sizes)} sizes: {' '.join(sorted(sizes, key=lambda s: int(s.split('x')[0])))}")
sys.exit(bool(bad) or len(sizes) < 4)
PY

check "the licence is MIT, by the kelpo developers" \
  grep -q "Copyright (c) 2026 the kelpo developers" "$share/doc/kelpo/LICENSE"

# --help and --version with no display at all: they answer and exit 0 without starting the toy.
help=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/kelpo" --help 2>&1)
check "--help exits 0 without a display" test $? -eq 0
check "--help says what the toy does and that Escape ends it" \
  bash -c '[[ $1 == *"keyboard-and-mouse toy"* && $1 == *"Escape"* ]]' _ "$help"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/kelpo" --version 2>&1)
check "--version exits 0 without a display" test $? -eq 0
check "--version says kelpo $version" test "$(head -n1 <<<"$out")" = "kelpo $version"
# Any other argument is ignored: the toy starts, and without a display says it needs one.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/kelpo" --fullscreen extra 2>&1)
check "another argument starts the toy, which needs a display (exit 1)" \
  bash -c '[ "$1" -eq 1 ] && [[ $2 == *"needs a display"* ]]' _ $? "$out"

finish_checks
