#!/usr/bin/env bash
# Installs the Debian packages that are missing (as root, or via sudo):
#
#   scripts/setup.sh run     what building and starting the toy needs: scripts/apt-packages-run.txt
#   scripts/setup.sh full    (the default) everything the tests need as well:
#                            scripts/apt-packages.txt without their recommended packages, and
#                            scripts/apt-packages-with-recommends.txt with them
#
# As neither root nor with sudo at hand it names the missing packages and exits 1.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
set_name=${1:-full}

missing_from() {
  grep -hv '^\s*#' "$@" | awk 'NF {print $1}' | sort -u | while read -r p; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

case $set_name in
  run)
    mapfile -t plain < <(missing_from "$here/apt-packages-run.txt")
    full=()
    ;;
  full)
    mapfile -t plain < <(missing_from "$here/apt-packages-run.txt" "$here/apt-packages.txt")
    mapfile -t full < <(missing_from "$here/apt-packages-with-recommends.txt")
    ;;
  *)
    echo "usage: $0 [run|full]" >&2
    exit 2
    ;;
esac
((${#plain[@]} + ${#full[@]})) || exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    {
      echo "These Debian packages are missing, and installing them needs root (or sudo):"
      ((${#plain[@]})) && echo "  apt-get install --no-install-recommends ${plain[*]}"
      ((${#full[@]})) && echo "  apt-get install ${full[*]}"
      echo "Install them as root, then run this command again."
    } >&2
    exit 1
  fi
  sudo=sudo
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
if ((${#plain[@]})); then
  echo "installing: ${plain[*]}"
  $sudo apt-get install -y -q -o DPkg::Lock::Timeout=300 --no-install-recommends "${plain[@]}"
fi
if ((${#full[@]})); then
  echo "installing with recommends: ${full[*]}"
  $sudo apt-get install -y -q -o DPkg::Lock::Timeout=300 "${full[@]}"
fi
