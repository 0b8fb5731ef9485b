#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need and that are missing (as root, or via
# sudo): scripts/apt-packages.txt without their recommended packages, and
# scripts/apt-packages-with-recommends.txt with them.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

missing_from() {
  grep -v '^\s*#' "$1" | awk 'NF {print $1}' | while read -r p; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

mapfile -t plain < <(missing_from "$here/apt-packages.txt")
mapfile -t full < <(missing_from "$here/apt-packages-with-recommends.txt")
((${#plain[@]} + ${#full[@]})) || exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
if ((${#plain[@]})); then
  echo "installing: ${plain[*]}"
  $sudo apt-get install -y -q --no-install-recommends "${plain[@]}"
fi
if ((${#full[@]})); then
  echo "installing with recommends: ${full[*]}"
  $sudo apt-get install -y -q "${full[@]}"
fi
