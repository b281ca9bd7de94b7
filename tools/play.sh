#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DDOLPHIN_TESTS=OFF -DDOLPHIN_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)"
exec build/dolphin "$@"
