#!/usr/bin/env bash
# Builds the libraries the web build links, for WebAssembly, from Debian's own
# source packages (emscripten's "ports" would download sources at build time).
# Everything lands under DIR (default build-web/deps): sources in src/, the
# static libraries and headers in prefix/. A library already built is kept, so
# a second run costs nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(realpath -m "${1:-build-web/deps}")"
src="$root/src"
prefix="$root/prefix"
jobs="${WEB_DEPS_JOBS:-$(($(nproc) < 6 ? $(nproc) : 6))}"
mkdir -p "$src" "$prefix"
# Debian's emscripten: its JS optimizer finds Debian's acorn only through NODE_PATH.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

# Unpacks Debian's source of a package once; prints the unpacked folder.
fetch() {
  local package="$1"
  local dir
  dir="$(find "$src" -maxdepth 1 -mindepth 1 -type d -name "$2" | head -n1)"
  if [[ -z "$dir" ]]; then
    (cd "$src" && apt-get source -qq --download-only "$package" >/dev/null 2>&1 \
       || { echo "web-deps: apt-get source $package failed (is there a deb-src list? see tools/install-deps.sh --web)" >&2; exit 1; }
     for dsc in "$package"_*.dsc; do dpkg-source --no-check -x "$dsc" >/dev/null; done)
    dir="$(find "$src" -maxdepth 1 -mindepth 1 -type d -name "$2" | head -n1)"
  fi
  [[ -n "$dir" ]] || { echo "web-deps: no source folder for $package" >&2; exit 1; }
  echo "$dir"
}

# Configures, builds and installs one CMake project into the prefix, once.
build() {
  local name="$1" dir="$2"
  shift 2
  local stamp="$prefix/.built-$name"
  [[ -f "$stamp" ]] && return 0
  echo "web-deps: building $name"
  emcmake cmake -S "$dir" -B "$root/build/$name" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$root/build-$name.log" 2>&1 \
    || { echo "web-deps: configuring $name failed, see $root/build-$name.log" >&2; exit 1; }
  cmake --build "$root/build/$name" -j"$jobs" >>"$root/build-$name.log" 2>&1 \
    && cmake --install "$root/build/$name" >>"$root/build-$name.log" 2>&1 \
    || { echo "web-deps: building $name failed, see $root/build-$name.log" >&2; exit 1; }
  touch "$stamp"
}

# Compiles the C files of one folder of a source (every one, or those
# ARCHIVE_ONLY names) into a static library, once; the headers named after
# the library's name go to include/.
archive() {
  local name="$1" dir="$2/$3" lib="$4"
  shift 4
  local stamp="$prefix/.built-$name"
  [[ -f "$stamp" ]] && return 0
  echo "web-deps: building $name"
  local out="$root/build/$name"
  rm -rf "$out" && mkdir -p "$out" "$prefix/lib" "$prefix/include"
  local c
  local files=("$dir"/*.c)
  if [[ -n "${ARCHIVE_ONLY:-}" ]]; then
    files=()
    for c in $ARCHIVE_ONLY; do files+=("$dir/$c"); done
  fi
  for c in "${files[@]}"; do
    case "$(basename "$c")" in gz*.c|example.c|minigzip.c) continue ;; esac
    emcc -O2 -c "$c" -o "$out/$(basename "$c" .c).o" >>"$root/build-$name.log" 2>&1 \
      || { echo "web-deps: building $name failed, see $root/build-$name.log" >&2; exit 1; }
  done
  emar rcs "$prefix/lib/$lib" "$out"/*.o
  for h in "$@"; do cp "$dir/$h" "$prefix/include/"; done
  touch "$stamp"
}

# Every source is unpacked first, one at a time (apt-get source into one
# folder); the libraries that need none of the others then build side by side.
sdl2_src="$(fetch libsdl2 'libsdl2-2*')"
box2d_src="$(fetch box2d 'box2d-*')"
zlib="$(fetch zlib 'zlib-*')"
lz4_src="$(fetch lz4 'lz4-*')"
image_src="$(fetch libsdl2-image 'libsdl2-image-*')"
freetype_src="$(fetch freetype 'freetype-2*')"
ttf_src="$(fetch libsdl2-ttf 'libsdl2-ttf-*')"
gif_src="$(fetch giflib 'giflib-*')"

sdl_and_image() {
  build sdl2 "$sdl2_src" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
  build sdl2_image "$image_src" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_BACKEND_STB=ON \
    -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
    -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_SVG=OFF
}
box2d() {
  build box2d "$box2d_src" -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF
}
# zlib's and LZ4's CMake files want parts that Debian's sources leave out:
# their few C files are compiled as they are; so are giflib's, its reading
# half only (the rest of its folder is its tools). Texts drawn at a size that was
# not cooked (a page of any shape) need SDL2_ttf, on FreeType with our zlib
# (its own copy would clash) and no other codecs.
compression_and_fonts() {
  [[ -f "$zlib/zconf.h" ]] || cp "$zlib/zconf.h.in" "$zlib/zconf.h"
  archive zlib "$zlib" . libz.a zlib.h zconf.h
  archive lz4 "$lz4_src" lib liblz4.a lz4.h lz4hc.h
  ARCHIVE_ONLY="dgif_lib.c gif_err.c gifalloc.c gif_hash.c openbsd-reallocarray.c" \
    archive giflib "$gif_src" . libgif.a gif_lib.h
  build freetype "$freetype_src" -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON
}
pids=()
for chain in sdl_and_image box2d compression_and_fonts; do
  "$chain" &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
(( failed == 0 )) || { echo "web-deps: a library failed to build (its log is named above)" >&2; exit 1; }
build sdl2_ttf "$ttf_src" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF
# nlohmann-json is header-only: Debian's package is used as it is.
if [[ ! -d "$prefix/include/nlohmann" ]]; then
  cp -r /usr/include/nlohmann "$prefix/include/"
fi
echo "web-deps: ready in $prefix"
