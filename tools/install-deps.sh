#!/usr/bin/env bash
# Installs the Debian packages the game needs to build and run, only those
# that are missing. Asks for sudo only when it has something to install.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev
  libbox2d-dev nlohmann-json3-dev libcurl4-openssl-dev libcpp-httplib-dev
  libfontconfig-dev fonts-comfortaa liblz4-dev
  libgtest-dev googletest libbenchmark-dev
)
# What tools/package.sh needs to build the Debian package.
package=(dpkg-dev debhelper fakeroot)
if [[ "${1:-}" == "--package" ]]; then
  packages+=("${package[@]}")
fi
if [[ "${1:-}" == "--tests" ]]; then
  # clang and its runtime libraries build the fuzzers the tests run briefly;
  # python3 runs the scene generators a test compares with assets/scenes;
  # the package is built and checked as a family's machine would take it.
  packages+=(xvfb xauth clang libclang-rt-dev python3 "${package[@]}" lintian desktop-file-utils appstream)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [[ ${#missing[@]} -eq 0 ]]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
  sudo=()
else
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
