#!/usr/bin/env bash
# Unpacks Debian's Box2D source once into DIR (default build-deps) and prints
# its folder, for the game's build to link Box2D statically
# (-DDOLPHIN_BOX2D_SOURCE=..., see cmake/native_link.cmake). apt needs a
# deb-src list: tools/install-deps.sh --sources adds one.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(realpath -m "${1:-build-deps}")"
mkdir -p "$root"
dir="$(find "$root" -maxdepth 1 -mindepth 1 -type d -name 'box2d-2.4*' | head -n1)"
if [[ -z "$dir" ]]; then
  (cd "$root" && apt-get source -qq --download-only box2d >/dev/null 2>&1 \
     || { echo "box2d-source: apt-get source box2d failed (is there a deb-src list? tools/install-deps.sh --sources)" >&2; exit 1; }
   for dsc in box2d_*.dsc; do dpkg-source --no-check -x "$dsc" >/dev/null; done)
  dir="$(find "$root" -maxdepth 1 -mindepth 1 -type d -name 'box2d-2.4*' | head -n1)"
fi
[[ -f "$dir/include/box2d/box2d.h" ]] || { echo "box2d-source: no Box2D source in $root" >&2; exit 1; }
echo "$dir"
