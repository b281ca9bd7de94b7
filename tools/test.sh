#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: once as
# built, once more under the address and undefined-behaviour sanitizers, and
# the fuzzers briefly.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh --tests --web
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-test -j"$(nproc)"
(cd build-test && ctest --output-on-failure -j"$(nproc)" --timeout 300)
# The same suite under the sanitizers (the benchmarks are left out: they
# measure, and a sanitized build measures nothing useful).
cmake --preset sanitize -DDOLPHIN_BENCH=OFF >/dev/null
cmake --build --preset sanitize -j"$(nproc)"
ctest --preset sanitize -j"$(nproc)" --timeout 600
# The Debian package: builds, lintian, desktop entry and metainfo valid, and
# the installed game plays and saves as an ordinary user.
tools/package-check.sh build-test
# The fuzzers (clang, sanitizers): every kept crash again, and a few seconds of each.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)"
ctest --preset fuzz -j"$(nproc)" --timeout 120
# The browser build and its tests in headless chromium, on the native build's
# cooked assets, test server and headless game.
cmake --preset web -DDOLPHIN_HOST_DIR="$PWD/build-test" >/dev/null
cmake --build --preset web -j"$(nproc)"
ctest --preset web --timeout 600
