#!/usr/bin/env bash
# The Debian package from end to end: built by CPack, checked by lintian, installed with dpkg,
# the installed program started under Xvfb and seen playing, then removed (purged), with nothing
# of it left behind.
#
#   tests/package/deb.sh BUILD_DIR
#
# Installing needs root: as another user it says so and exits 77 (skipped).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
[ "$(id -u)" -eq 0 ] || { echo "skipped: installing a package needs root"; exit 77; }
for tool in cpack lintian dpkg dpkg-deb Xvfb xdotool python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup.sh installs it)"; exit 1; }
done
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$build/kelpo_${version}_$(dpkg --print-architecture).deb
work=$(mktemp -d /tmp/kelpo-deb.XXXXXX)
installed=""
cleanup() {
  [ -n "$installed" ] && dpkg_retry --purge kelpo >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

# dpkg takes no lock timeout: another install on the machine makes it fail at once, so retry.
dpkg_retry() {
  local i
  for i in $(seq 60); do
    if dpkg "$@" >"$work/dpkg.log" 2>&1; then return 0; fi
    grep -q 'lock' "$work/dpkg.log" || { cat "$work/dpkg.log"; return 1; }
    sleep 5
  done
  cat "$work/dpkg.log"
  return 1
}

if dpkg-query -W -f='${Status}' kelpo 2>/dev/null | grep -q 'installed'; then
  echo "a kelpo package is installed already: remove it first (dpkg --purge kelpo)"
  exit 1
fi

rm -f "$deb"
(cd "$build" && cpack -G DEB >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
echo "ok: built $(basename "$deb") ($(stat -c %s "$deb") bytes)"
dpkg-deb -f "$deb" Depends

lintian "$deb" >"$work/lintian.log" 2>&1 || true
cat "$work/lintian.log"
if grep -q '^E:' "$work/lintian.log"; then
  echo "FAILED: lintian reports errors"
  exit 1
fi
echo "ok: lintian reports no error"

# Every file and directory the package holds, as absolute paths.
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|; s|/$||' | grep -v '^/\?$' \
  >"$work/contents"

dpkg_retry -i "$deb"
installed=yes
echo "ok: installed with dpkg"
program=$(dpkg -L kelpo | grep -E '/bin/kelpo$')
[ "$("$program" --version | head -n1)" = "kelpo $version" ] || {
  echo "FAILED: $program --version does not say $version"; exit 1; }
echo "ok: $program --version says $version"
python3 "$here/installed_plays.py" "$program"

dpkg_retry --purge kelpo
installed=""
if dpkg-query -W -f='${Status}' kelpo 2>/dev/null | grep -q 'installed'; then
  echo "FAILED: dpkg still lists kelpo as installed"
  exit 1
fi
# Left behind: a file of the package still there, or a directory only it used (not shared with
# another package) still there, or dpkg's own records of it.
left=()
while read -r path; do
  if [ -e "$path" ] && { [ ! -d "$path" ] || ! dpkg -S "$path" >/dev/null 2>&1; }; then
    left+=("$path")
  fi
done <"$work/contents"
for f in /var/lib/dpkg/info/kelpo.*; do [ -e "$f" ] && left+=("$f"); done
if ((${#left[@]})); then
  printf 'FAILED: left behind: %s\n' "${left[@]}"
  exit 1
fi
echo "ok: removed, nothing left behind ($(wc -l <"$work/contents") paths checked)"
