#!/usr/bin/env bash
# Installs what is missing, builds the game for the browser and serves it
# with the local test server (the page, its test ads and the promo feed from
# one origin on 127.0.0.1). Prints the address to open; Ctrl-C stops it.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh --web
# The native build cooks the assets and gives the test server.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DDOLPHIN_TESTS=OFF -DDOLPHIN_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)" --target dolphin dolphin_assets dolphin-testserver
cmake --preset web -DDOLPHIN_HOST_DIR="$PWD/build" -DDOLPHIN_TESTS=OFF >/dev/null
cmake --build --preset web -j"$(nproc)" --target dolphin

port="${PORT:-47800}"
url_file=$(mktemp)
trap 'rm -f "$url_file"' EXIT
build/dolphin-testserver --port "$port" --url-file "$url_file" --web build-web >/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$url_file"' EXIT
for _ in $(seq 100); do
  [[ -s "$url_file" ]] && break
  kill -0 "$server" 2>/dev/null || { echo "play-web.sh: the test server did not start (port $port taken? set PORT)" >&2; exit 1; }
  sleep 0.05
done
echo "Open $(cat "$url_file")/dolphin.html in a browser (Ctrl-C stops the server)"
wait "$server"
