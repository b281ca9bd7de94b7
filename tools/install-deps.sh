#!/usr/bin/env bash
# Installs the Debian packages the game needs to build and run, only those
# that are missing. Asks for sudo only when it has something to install.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libgif-dev
  libbox2d-dev nlohmann-json3-dev libcurl4-openssl-dev libcpp-httplib-dev
  libfontconfig-dev fonts-comfortaa liblz4-dev
  libgtest-dev googletest libbenchmark-dev
)
# What tools/package.sh needs to build the Debian package.
package=(dpkg-dev debhelper fakeroot)
web=0
sources=0
for a in "$@"; do
  case "$a" in
    --sources)
      # Debian's source packages (Box2D, linked into the game by tools/perf.sh).
      sources=1
      packages+=(dpkg-dev) ;;
    --package)
      packages+=("${package[@]}") ;;
    --tests)
      # clang and its runtime libraries build the fuzzers the tests run briefly;
      # python3 runs the scene generators a test compares with assets/scenes;
      # the package is built and checked as a family's machine would take it.
      packages+=(xvfb xauth clang libclang-rt-dev python3 "${package[@]}" lintian desktop-file-utils appstream) ;;
    --web)
      # The browser build: emscripten, the chromium its tests run in, node and
      # npm for those tests, and dpkg-dev to unpack Debian's sources.
      web=1
      sources=1
      packages+=(emscripten chromium nodejs npm dpkg-dev) ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [[ $(id -u) -eq 0 ]]; then
  sudo=()
else
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
updated=0

# The web libraries (and a static Box2D) are built from Debian's source
# packages: apt needs a deb-src list for the suites and archive its deb lists
# already use.
if (( sources )) && ! grep -rqs "^Types:.*deb-src\|^deb-src " /etc/apt/sources.list /etc/apt/sources.list.d/; then
  src=/etc/apt/sources.list.d/dolphin-deb-src.sources
  if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | "${sudo[@]}" tee "$src" >/dev/null
  else
    grep "^deb " /etc/apt/sources.list | sed 's/^deb /deb-src /' | "${sudo[@]}" tee "${src%.sources}.list" >/dev/null
  fi
  echo "Added Debian's source lists"
  "${sudo[@]}" apt-get update -qq
  updated=1
fi

if [[ ${#missing[@]} -gt 0 ]]; then
  # npm from Debian only where node has no npm of its own.
  if command -v npm >/dev/null; then
    kept=()
    for p in "${missing[@]}"; do [[ "$p" == npm || "$p" == nodejs ]] || kept+=("$p"); done
    missing=("${kept[@]}")
  fi
fi
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "Installing missing packages: ${missing[*]}"
  (( updated )) || "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Built once into the web build's folder and kept there.
if (( web )); then
  "$(dirname "$0")/web-deps.sh" "$(dirname "$0")/../build-web/deps"
fi
