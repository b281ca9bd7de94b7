#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: once as
# built, once more under the address and undefined-behaviour sanitizers, and
# the fuzzers briefly.
set -euo pipefail
cd "$(dirname "$0")/.."
# Each step's wall time, so a slow CI run shows where it went.
step_start=$SECONDS
step() {
  echo "== test.sh: $1, at $((SECONDS - step_start)) s"
}
step "install"
tools/install-deps.sh --tests --web
step "native configure"
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
step "native build"
cmake --build build-test -j"$(nproc)"
step "native tests"
(cd build-test && ctest --output-on-failure -j"$(nproc)" --timeout 300)
# The same suite under the sanitizers (the benchmarks are left out: they
# measure, and a sanitized build measures nothing useful).
step "sanitize configure"
cmake --preset sanitize -DDOLPHIN_BENCH=OFF >/dev/null
step "sanitize build"
cmake --build --preset sanitize -j"$(nproc)"
step "sanitize tests"
ctest --preset sanitize -j"$(nproc)" --timeout 600
# The Debian package: builds, lintian, desktop entry and metainfo valid, and
# the installed game plays and saves as an ordinary user.
step "package check"
tools/package-check.sh build-test
# The fuzzers (clang, sanitizers): every kept crash again, and a few seconds of each.
step "fuzz configure"
cmake --preset fuzz >/dev/null
step "fuzz build"
cmake --build --preset fuzz -j"$(nproc)"
step "fuzz tests"
ctest --preset fuzz -j"$(nproc)" --timeout 120
# The browser build and its tests in headless chromium, on the native build's
# cooked assets, test server and headless game.
step "web configure"
cmake --preset web -DDOLPHIN_HOST_DIR="$PWD/build-test" >/dev/null
step "web build"
cmake --build --preset web -j"$(nproc)"
step "web tests"
ctest --preset web --timeout 600
step "done"
