#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it beside the local
# test server (ads and the promo feed), which stops when the game ends.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
# Box2D linked in where Debian's source of it can be had (a quicker start, cmake/native_link.cmake).
box2d=$(tools/box2d-source.sh 2>/dev/null || true)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DDOLPHIN_TESTS=OFF -DDOLPHIN_BENCH=OFF -DDOLPHIN_BOX2D_SOURCE="$box2d" >/dev/null
cmake --build build -j"$(nproc)"

# The game's own --ads and --feed win over the local server; with both given
# the server is not needed.
own_ads=0 own_feed=0
for a in "$@"; do
  [[ "$a" == "--ads" ]] && own_ads=1
  [[ "$a" == "--feed" ]] && own_feed=1
done
if (( own_ads && own_feed )); then exec build/dolphin "$@"; fi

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
  url=$(cat "$url_file")
  extra=()
  (( own_ads )) || extra+=(--ads "$url")
  (( own_feed )) || extra+=(--feed "$url/feed")
  build/dolphin "${extra[@]}" "$@"
else
  echo "play.sh: the test server did not start; the game runs without ads or promo icons" >&2
  build/dolphin "$@"
fi
