#!/usr/bin/env bash
# Renders the desktop icon data/icons/org.kelpodevs.kelpo.svg to the PNG sizes that are installed
# beside it under hicolor (data/icons/<N>x<N>/). The PNGs are committed: building and installing
# need no renderer. Needs rsvg-convert (librsvg2-bin).
set -euo pipefail
icons=$(cd "$(dirname "$0")/../data/icons" && pwd)
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "$icons/${size}x${size}"
  rsvg-convert -w "$size" -h "$size" "$icons/org.kelpodevs.kelpo.svg" \
    -o "$icons/${size}x${size}/org.kelpodevs.kelpo.png"
done
