#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it beside the local
# test server (ads and the promo feed), which stops when the game ends.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DDOLPHIN_TESTS=OFF -DDOLPHIN_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)"

# The game's own --ads wins over the local server.
for a in "$@"; do
  if [[ "$a" == "--ads" ]]; then exec build/dolphin "$@"; fi
done

url_file=$(mktemp)
build/dolphin-testserver --port 0 --url-file "$url_file" >/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$url_file"' EXIT
for _ in $(seq 100); do
  [[ -s "$url_file" ]] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
if [[ -s "$url_file" ]]; then
  build/dolphin --ads "$(cat "$url_file")" "$@"
else
  echo "play.sh: the test server did not start; the game runs without ads" >&2
  build/dolphin "$@"
fi
