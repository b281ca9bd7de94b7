#!/usr/bin/env bash
# Builds the game and its benchmarks and prints every performance figure of
# the project beside its target (tools/perf.py). Takes about four minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh --tests --sources
# Release, as players get it (tools/play.sh), in a folder of its own, with
# Box2D linked in (cmake/native_link.cmake).
cmake -S . -B build-perf -DCMAKE_BUILD_TYPE=Release -DDOLPHIN_BOX2D_SOURCE="$(tools/box2d-source.sh)" >/dev/null
cmake --build build-perf -j"$(( $(nproc) < 8 ? $(nproc) : 8 ))" >/dev/null
exec python3 tools/perf.py build-perf
