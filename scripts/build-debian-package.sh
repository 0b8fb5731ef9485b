#!/usr/bin/env bash
# The Debian source and binary packages, built as Debian builds them: in a clean chroot of Debian 12
# that holds only build-essential and the declared Build-Depends, then checked.
#
#   scripts/build-debian-package.sh [--work DIR] [STEP...]
#
# Steps (default: build):
#   build        the source package from this tree, the binary packages built from it by pbuilder
#                in the clean chroot (without network), lintian on both, hardening-check on the
#                program
#   reprotest    two more builds with reprotest's variations (time, build path, user, umask,
#                locale, time zone, file order, kernel personality, ...), compared byte for byte
#   autopkgtest  debian/tests run by autopkgtest against the built package, in a chroot
#   piuparts     piuparts installs, purges and installs the package again in a chroot
#   all          every step, in this order
#
# Everything goes under the work folder (default: build/debian-package in the project): the
# packages in result/, the logs beside them, the chroot tarballs in chroot/ (made once by
# mmdebstrap from this machine's Debian apt source, and again when that source or the recipe
# changes) and the downloaded packages in aptcache/. Needs root (chroots and pbuilder); KELPO_JOBS
# sets the build's parallel jobs (default: every core).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$root/build/debian-package
steps=()
while (($#)); do
  case $1 in
    --work) work=$2; shift 2 ;;
    build | reprotest | autopkgtest | piuparts) steps+=("$1"); shift ;;
    all) steps+=(build reprotest autopkgtest piuparts); shift ;;
    *) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2 ;;
  esac
done
((${#steps[@]})) || steps=(build)

if [ "$(id -u)" -ne 0 ]; then
  echo "needs root: the chroots are made, entered and removed by root (run it with sudo)" >&2
  exit 77
fi
for tool in mmdebstrap pbuilder dpkg-source dpkg-parsechangelog lintian hardening-check reprotest \
  autopkgtest piuparts unshare git xz; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup.sh installs it)" >&2; exit 1; }
done

suite=bookworm
arch=$(dpkg --print-architecture)
jobs=${KELPO_JOBS:-$(nproc)}
mkdir -p "$work"
work=$(cd "$work" && pwd)
mkdir -p "$work/tmp" "$work/chroot" "$work/aptcache" "$work/result"
export TMPDIR=$work/tmp
started=$(date +%s)

# Progress: every step says what it does and how long it took, from the start of the run.
say() { printf '\n== [%s +%ss] %s\n' "$(date -u +%H:%M:%S)" $(($(date +%s) - started)) "$*"; }
# Runs a command with its output shown as it comes and kept in a log of the work folder.
logged() {
  local log=$1
  shift
  set -o pipefail
  "$@" 2>&1 | tee "$log"
}

# Runs a command with the time put before each line of its own progress that lacks one (reprotest's
# INFO lines).
stamped() {
  set -o pipefail
  "$@" 2>&1 | awk '/^INFO:/ { printf "[%s] ", strftime("%H:%M:%S", systime(), 1) } { print; fflush() }'
}

source_name=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Source)
version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
upstream=${version%-*}
project_version=$(sed -n 's/^project(kelpo VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
if [ "$upstream" != "$project_version" ]; then
  echo "debian/changelog's version $version does not start with CMakeLists.txt's $project_version:" \
       "add a changelog entry for $project_version (dch -v $project_version-1)" >&2
  exit 1
fi
deb=$work/result/${source_name}_${version}_$arch.deb
changes=$work/result/${source_name}_${version}_$arch.changes
dsc=$work/result/${source_name}_$version.dsc

# This machine's Debian apt sources (the release, its updates and its security archive), for the
# chroots; other archives the host may list are left out.
mapfile -t sources < <(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' \
  'Created-By: Packages' "Architecture: $arch" 'Origin: Debian' 2>/dev/null |
  awk -v s="$suite" '$2 ~ "^" s "(-updates|-security)?$" {print "deb " $0}' | sort -u)
((${#sources[@]})) || sources=("deb http://deb.debian.org/debian $suite main"
                               "deb http://deb.debian.org/debian $suite-updates main"
                               "deb http://deb.debian.org/debian-security $suite-security main")

# chroot_tarball VARIANT: the path of a tarball of a fresh Debian chroot of that mmdebstrap variant
# (buildd: the essential packages, apt and build-essential; minbase: the essential packages and
# apt), made when missing or when the sources or this recipe changed.
chroot_tarball() {
  local variant=$1
  local tarball=$work/chroot/$suite-$arch-$variant.tar.gz
  local key
  key=$( (echo "recipe 1 $variant $suite $arch $(mmdebstrap --version)"; printf '%s\n' "${sources[@]}") |
    sha256sum | cut -c1-16)
  if [ -f "$tarball" ] && [ "$(cat "$tarball.key" 2>/dev/null)" = "$key" ]; then
    echo "using the $variant chroot made $(date -u -r "$tarball" '+%Y-%m-%d %H:%M UTC'): $tarball" >&2
  else
    say "making the $suite $variant chroot with mmdebstrap (once; kept in $work/chroot)" >&2
    rm -f "$tarball" "$tarball.key"
    # force-unsafe-io: dpkg does not sync every file it unpacks in a chroot that is thrown away
    # after each use.
    mmdebstrap --mode=root --variant="$variant" --format=tar --dpkgopt=force-unsafe-io \
      "$suite" "$tarball.tmp" "${sources[@]}" >&2
    gzip -1 <"$tarball.tmp" >"$tarball.gz.tmp"
    rm "$tarball.tmp"
    mv "$tarball.gz.tmp" "$tarball"
    echo "$key" >"$tarball.key"
  fi
  echo "$tarball"
}

# The source package from this tree: the upstream tarball holds the files git knows in the working
# tree (tracked, or new and not ignored), debian/ aside, in a fixed order with fixed owners and
# times, so that the same tree gives the same tarball.
make_source_package() {
  say "source package $source_name $version from $root"
  local src=$work/source
  rm -rf "$src"
  mkdir -p "$src"
  local epoch
  epoch=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Timestamp)
  (cd "$root" && git ls-files -z --cached --others --exclude-standard) |
    (cd "$root" && while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done) |
    grep -zv '^debian/' >"$src/files"
  tar -C "$root" --null -T "$src/files" --sort=name --mtime="@$epoch" --owner=0 --group=0 \
    --numeric-owner --mode=u+rw,go=rX --format=gnu --transform="s|^|$source_name-$upstream/|" \
    -cf - | xz -6 -T1 >"$src/${source_name}_$upstream.orig.tar.xz"
  tar -C "$src" -xf "$src/${source_name}_$upstream.orig.tar.xz"
  cp -a "$root/debian" "$src/$source_name-$upstream/debian"
  (cd "$src" && SOURCE_DATE_EPOCH=$epoch dpkg-source -b "$source_name-$upstream")
  rm -f "$work"/result/*
  cp "$src"/*.dsc "$src"/*.orig.tar.xz "$src"/*.debian.tar.xz "$work/result/"
}

build_in_clean_chroot() {
  local tarball
  tarball=$(chroot_tarball buildd)
  say "building $source_name $version in a clean $suite chroot with pbuilder ($jobs jobs, no network)"
  local hooks=$work/pbuilder-hooks
  mkdir -p "$hooks" "$work/place"
  # The tarball keeps no package lists: the hook fetches them before the Build-Depends go in.
  printf '#!/bin/sh\nset -e\napt-get update\n' >"$hooks/D10update"
  chmod +x "$hooks/D10update"
  cat >"$work/pbuilderrc" <<EOF
# Made by scripts/build-debian-package.sh.
# apt itself installs the Build-Depends (the default resolver would bring aptitude into the chroot).
PBUILDERSATISFYDEPENDSCMD=/usr/lib/pbuilder/pbuilder-satisfydepends-apt
HOOKDIR=$hooks
USENETWORK=no
USECOLORS=no
export DEB_BUILD_OPTIONS="parallel=$jobs"
EOF
  logged "$work/result/${source_name}_${version}_$arch.build" \
    env -u TMPDIR pbuilder build --configfile "$work/pbuilderrc" --basetgz "$tarball" \
      --buildplace "$work/place" --buildresult "$work/result" --aptcache "$work/aptcache" "$dsc"
  ls -l "$work/result"
}

run_lintian() {
  say "lintian --pedantic --info --display-experimental on the source and binary packages"
  # Every tag shown fails; the few that stay are overridden in debian/, each with its reason, and
  # listed as O: (lintian's own --fail-on would count those too once they are shown).
  logged "$work/result/lintian.log" lintian --pedantic --info --display-experimental \
    --show-overrides --fail-on none "$changes"
  if grep -q '^[EWIPX]: ' "$work/result/lintian.log"; then
    echo "FAILED: lintian shows the tags above"
    return 1
  fi
  echo "ok: lintian shows no tag but $(grep -c '^O:' "$work/result/lintian.log") overridden"
}

run_hardening_check() {
  say "hardening-check on the packaged program"
  local unpacked=$work/tmp/unpacked
  rm -rf "$unpacked"
  dpkg-deb -x "$deb" "$unpacked"
  # Every item but control-flow integrity, which no program of Debian 12 can pass: its C start-up
  # files (glibc's Scrt1.o, crti.o) carry no IBT/SHSTK property, so the linker drops it from every
  # program, and its dpkg-buildflags has no such feature (Debian 13's has).
  logged "$work/result/hardening-check.log" hardening-check --nocfprotection \
    "$unpacked/usr/games/kelpo"
  rm -rf "$unpacked"
}

# in_chroot DIR COMMAND...: runs COMMAND on the host in mount and process namespaces of its own, in
# which DIR (an unpacked chroot) has /proc, /sys, /dev and /dev/pts mounted; the mounts end with the
# namespace, and every process left in it (reprotest's disorderfs, say, when a build fails before
# it unmounts) is killed, however the command ends.
in_chroot() {
  local dir=$1
  shift
  cp /etc/resolv.conf "$dir/etc/resolv.conf"
  # fusermount reads the mount table from /etc/mtab, which a fresh chroot lacks.
  [ -e "$dir/etc/mtab" ] || ln -s ../proc/self/mounts "$dir/etc/mtab"
  # The tools pass TMPDIR (the work folder's tmp/) on to what they run in the chroot: it exists
  # there too, open to the build's other user as /tmp is.
  mkdir -p "$dir$TMPDIR"
  chmod 1777 "$dir$TMPDIR"
  unshare --mount --propagation private --pid --fork --kill-child -- /bin/bash -c '
    set -e
    dir=$1; shift
    mount -t proc proc "$dir/proc"
    mount --rbind /sys "$dir/sys"
    mount --rbind /dev "$dir/dev"
    mount -t tmpfs -o mode=1777 tmpfs "$dir/dev/shm"
    # Not exec: the first process of the namespace stays a shell, whose end ends the rest.
    status=0
    "$@" || status=$?
    exit $status' in_chroot "$dir" "$@"
}

# remove_chroot DIR: removes an unpacked chroot, after making sure nothing is mounted inside it
# (the mounts of in_chroot live in its own namespace; this guards the host's /dev and /sys).
remove_chroot() {
  if awk -v d="$1/" 'index($2 "/", d) == 1 {found = 1} END {exit !found}' /proc/self/mounts; then
    echo "not removing $1: something is still mounted inside it" >&2
    return 1
  fi
  rm -rf "$1"
}

# unpack_chroot VARIANT NAME: a fresh chroot of that variant in the work folder, unpacked from
# its tarball; its path is printed.
unpack_chroot() {
  local tarball dir=$work/$2
  tarball=$(chroot_tarball "$1")
  remove_chroot "$dir"
  mkdir -p "$dir"
  tar -C "$dir" -xpf "$tarball"
  echo "$dir"
}

# The build once more with reprotest's variations, compared with the clean-chroot build above (its
# control build): the chroot is the same Debian with the same Build-Depends, plus what reprotest
# varies with (faketime, disorderfs, an Estonian locale, sudo and a second user).
check_reproducible() {
  [ -f "$deb" ] || { echo "no $deb: run the build step first" >&2; exit 1; }
  local dir
  dir=$(unpack_chroot buildd reprotest-chroot)
  say "building again with reprotest's variations, then comparing with the clean-chroot build"
  local store=$work/reprotest
  rm -rf "$store"
  mkdir -p "$store/control/source-root"
  cp "$work/result"/*.deb "$store/control/"
  # reprotest runs sudo -h localhost (to keep sudo from looking the host name up), which Debian
  # 12's sudo refuses without -l: a sudo earlier on PATH drops the option. The host name is known
  # to the chroot, for sudo's look-up.
  cat >"$dir/usr/local/bin/sudo" <<'EOF'
#!/bin/sh
if [ "$1" = -h ] && [ "$2" = localhost ]; then shift 2; fi
exec /usr/bin/sudo "$@"
EOF
  chmod 755 "$dir/usr/local/bin/sudo"
  echo "127.0.1.1 $(hostname)" >>"$dir/etc/hosts"
  local init="apt-get update
apt-get -y --no-install-recommends install disorderfs faketime locales sudo fuse3
echo 'et_EE.UTF-8 UTF-8' >/etc/locale.gen
locale-gen
useradd --create-home --user-group builduser"
  # The diffoscope reprotest calls: the varied build's .deb files hashed first (diffoscope's last
  # argument), since reprotest removes them when they match.
  cat >"$store/diffoscope" <<'EOF'
#!/bin/sh
for last; do :; done
(cd "$last" && sha256sum -- *.deb) >"$(dirname "$0")/experiment.sha256"
exec diffoscope "$@"
EOF
  chmod 755 "$store/diffoscope"
  # Every variation of reprotest's. Its num_cpus variation would give the build a random share of
  # the cores; on a shared machine that is slow, so the build keeps every core and the number of
  # jobs is varied instead: one more than the control build's $jobs. The build runs no tests
  # (nocheck), which the control build ran: the same .deb files with and without them.
  local experiment_jobs=$((jobs + 1)) status=0
  logged "$work/result/reprotest.log" stamped in_chroot "$dir" \
    reprotest --verbosity 1 --store-dir "$store/runs" --control-build "$store/control" \
      --diffoscope "$store/diffoscope" \
      --min-cpus 99999 \
      --vary=user_group.available+=builduser:builduser,domain_host.use_sudo=1 \
      --testbed-init "$init" \
      --testbed-build-pre 'apt-get -y --no-install-recommends build-dep ./' \
      --build-command "DEB_BUILD_OPTIONS='nocheck parallel=$experiment_jobs' dpkg-buildpackage -b --no-sign" \
      "$work/source/$source_name-$upstream" '../*.deb' -- chroot "$dir" || status=$?
  remove_chroot "$dir"
  if ((status)); then
    echo "FAILED: reprotest ended with $status (its diffoscope report, if the builds differ, is above and in $store/runs)"
    return $status
  fi
  # reprotest keeps only the control build's files when the two are the same; the hashes of the
  # varied build's, taken by the wrapper before diffoscope compared them, show it.
  echo "the clean-chroot build's .deb files, then the varied build's:"
  (cd "$store/control" && sha256sum -- *.deb) | tee "$store/control.sha256"
  cat "$store/experiment.sha256"
  if ! cmp -s "$store/control.sha256" "$store/experiment.sha256"; then
    echo "FAILED: reprotest passed, but the varied build's .deb files are not the control build's"
    return 1
  fi
  echo "ok: the build with reprotest's variations made the same .deb files, byte for byte"
}

# debian/tests run by autopkgtest against the built package, installed with its dependencies into
# a fresh minimal chroot (the chroot runner).
run_autopkgtest() {
  [ -f "$deb" ] || { echo "no $deb: run the build step first" >&2; exit 1; }
  local dir
  dir=$(unpack_chroot minbase autopkgtest-chroot)
  say "autopkgtest: debian/tests against $(basename "$deb"), in a fresh $suite chroot"
  rm -rf "$work/autopkgtest"
  local status=0
  logged "$work/result/autopkgtest.log" in_chroot "$dir" \
    autopkgtest --output-dir "$work/autopkgtest" --setup-commands 'apt-get update' \
      "$deb" "$dsc" -- chroot "$dir" || status=$?
  remove_chroot "$dir"
  return $status
}

# piuparts: the package installed, purged and installed again in a fresh minimal chroot, with
# nothing left behind and nothing broken.
run_piuparts() {
  [ -f "$deb" ] || { echo "no $deb: run the build step first" >&2; exit 1; }
  local tarball
  tarball=$(chroot_tarball minbase)
  say "piuparts: install, purge and install again in a fresh $suite chroot"
  logged "$work/result/piuparts.log" piuparts --basetgz="$tarball" --keep-sources-list \
    --distribution="$suite" --no-upgrade-test --install-purge-install --tmpdir="$work/tmp" "$deb"
}

for step in "${steps[@]}"; do
  case $step in
    build)
      make_source_package
      build_in_clean_chroot
      run_lintian
      run_hardening_check
      ;;
    reprotest) check_reproducible ;;
    autopkgtest) run_autopkgtest ;;
    piuparts) run_piuparts ;;
  esac
done
# The processor time the steps took (their programs' user and system time, chroots included),
# beside the time on the clock: on a busy machine the clock says more about the neighbours.
times_file=$(mktemp)
times >"$times_file"
read -r _ _ cpu_user cpu_sys < <(tr '\n' ' ' <"$times_file") || true  # no newline at its end
rm "$times_file"
say "done: ${steps[*]} in $(($(date +%s) - started)) s; processor time $cpu_user user, $cpu_sys system"
