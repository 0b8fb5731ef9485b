#!/usr/bin/env bash
# The Debian package from end to end: built by CPack, checked by lintian, its dependencies checked
# against this system, installed with dpkg into a throw-away root of its own (the host's packages
# are left alone), the installed program started under Xvfb and seen playing, then removed
# (purged), with nothing of it left behind.
#
#   tests/package/deb.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
for tool in cpack lintian dpkg dpkg-deb Xvfb xdotool /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup.sh installs it)"; exit 1; }
done
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$build/kelpo_${version}_$(dpkg --print-architecture).deb
work=$(mktemp -d "$build/kelpo-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT

rm -f "$deb"
echo "building the package with cpack"
(cd "$build" && cpack -G DEB >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
echo "ok: built $(basename "$deb") ($(stat -c %s "$deb") bytes)"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"

echo "running lintian"
# lintian leaves a temporary file of its own behind: in the work folder, it goes with it.
TMPDIR=$work lintian "$deb" >"$work/lintian.log" 2>&1 || true
cat "$work/lintian.log"
if grep -q '^E:' "$work/lintian.log"; then
  echo "FAILED: lintian reports errors"
  exit 1
fi
echo "ok: lintian reports no error"

# The throw-away root starts with an empty package database, so dpkg there cannot see what the
# host has installed: the dependencies are checked against the host's database instead, each
# alternative of each one (version constraints included) by dpkg's own comparison.
unmet=()
IFS=',' read -ra clauses <<<"$depends"
for clause in "${clauses[@]}"; do
  met=""
  IFS='|' read -ra alternatives <<<"$clause"
  for alternative in "${alternatives[@]}"; do
    read -r name constraint <<<"$(sed -E 's/^ *([^ (]+) *(\((.*)\))? *$/\1 \3/' <<<"$alternative")"
    name=${name%%:*}
    have=$(dpkg-query -W -f='${Status} ${Version}' "$name" 2>/dev/null || true)
    [[ $have == "install ok installed "* ]] || continue
    if [ -z "$constraint" ]; then met=yes; break; fi
    read -r op wanted <<<"$constraint"
    if dpkg --compare-versions "${have##* }" "$op" "$wanted"; then met=yes; break; fi
  done
  [ -n "$met" ] || unmet+=("$clause")
done
if ((${#unmet[@]})); then
  printf 'FAILED: a dependency is not installed here:%s\n' "${unmet[@]/#/ }"
  exit 1
fi
echo "ok: every dependency is installed on this system (${#clauses[@]} checked)"

# Every file and directory the package holds, as absolute paths.
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|; s|/$||' | grep -v '^/\?$' \
  >"$work/contents"

root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
# --force-not-root: installing into a folder of our own needs no root. --force-depends: the
# dependencies live in the host's database, checked above, not in this root's.
rootdpkg() { dpkg --root="$root" --force-not-root --force-depends --log=/dev/null "$@"; }
if ! rootdpkg -i "$deb" >"$work/dpkg.log" 2>&1; then
  cat "$work/dpkg.log"
  echo "FAILED: dpkg could not install the package into $root"
  exit 1
fi
echo "ok: installed with dpkg into a throw-away root"
program=$root$(rootdpkg -L kelpo | grep -E '/bin/kelpo$')
[ "$("$program" --version | head -n1)" = "kelpo $version" ] || {
  echo "FAILED: $program --version does not say $version"; exit 1; }
echo "ok: the installed kelpo --version says $version"
/usr/bin/python3 "$here/installed_plays.py" "$program"

rootdpkg --purge kelpo >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; exit 1; }
status=$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' kelpo 2>/dev/null || true)
if [[ $status == *installed && $status != *not-installed ]]; then
  echo "FAILED: dpkg still lists kelpo as installed ($status)"
  exit 1
fi
# Left behind: any path of the package, file or directory (nothing else uses this root), or
# dpkg's own records of it.
left=()
while read -r path; do
  [ -e "$root$path" ] && left+=("$path")
done <"$work/contents"
for f in "$root"/var/lib/dpkg/info/kelpo.*; do [ -e "$f" ] && left+=("${f#"$root"}"); done
if ((${#left[@]})); then
  printf 'FAILED: left behind: %s\n' "${left[@]}"
  exit 1
fi
echo "ok: removed, nothing left behind ($(wc -l <"$work/contents") paths checked)"
