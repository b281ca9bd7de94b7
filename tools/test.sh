#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh --tests
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-test -j"$(nproc)"
(cd build-test && ctest --output-on-failure -j"$(nproc)" --timeout 300)
# The Debian package: builds, lintian, desktop entry and metainfo valid, and
# the installed game plays and saves as an ordinary user.
tools/package-check.sh build-test
# The fuzzers (clang, sanitizers): every kept crash again, and a few seconds of each.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)"
ctest --preset fuzz -j"$(nproc)" --timeout 120
