#!/usr/bin/env bash
# Checks the Debian package as a family's machine takes it: builds it
# (tools/package.sh), lintian without errors, the desktop entry and the
# AppStream metainfo valid, then installs it and plays one frame as an
# ordinary user against the build tree's picture, and removes it again
# leaving that user's progress alone.
#   tools/package-check.sh BUILD_DIR
# The package is installed with apt when this runs as root with
# DOLPHIN_PACKAGE_INSTALL=1 (CI, see .ci/run); otherwise it is unpacked into
# a temporary root, which needs no privileges and leaves the machine as it was.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: tools/package-check.sh BUILD_DIR}
[[ -x "$build/dolphin" ]] || { echo "package-check: no $build/dolphin: build the tree first" >&2; exit 1; }

tools/package.sh
deb=$(ls build-package/dolphin-splash_*.deb)
id=com.bluepoolgames.dolphinsplash

# lintian exits non-zero on errors; warnings are shown.
lintian --fail-on error "$deb"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/$id.desktop"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/$id.metainfo.xml"

installed=0
if [[ $(id -u) -eq 0 && "${DOLPHIN_PACKAGE_INSTALL:-0}" == 1 ]]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb"
  program=/usr/games/dolphin-splash
  installed=1
else
  program="$work/root/usr/games/dolphin-splash"
fi

# An ordinary user: root runs the game as nobody; anyone else is one already.
home="$work/home"
mkdir -p "$home"
as_user=()
if [[ $(id -u) -eq 0 ]]; then
  chown nobody:nogroup "$work" "$home"
  chmod 755 "$work"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
play() {  # play OUT_DIR PROGRAM [AS_USER...]: one frame with a screenshot, then one frame
  local out=$1 prog=$2
  shift 2
  printf 'screenshot %s/shot.png\n' "$out" > "$out/shot.txt"
  # A screenshot script ends before the first frame's step: the second run plays that frame.
  env -i PATH=/usr/bin:/bin HOME="$home" "$@" "$prog" --headless --frames 1 --offline --script "$out/shot.txt"
  env -i PATH=/usr/bin:/bin HOME="$home" "$@" "$prog" --headless --frames 1 --offline
}
mkdir -p "$work/built" "$work/installed"
[[ ${#as_user[@]} -eq 0 ]] || chown nobody:nogroup "$work/installed"
# The build tree's picture, as whoever built it (the checkout may be closed to others).
play "$work/built" "$(realpath "$build/dolphin")" >/dev/null
rm -rf "$home/.local"
play "$work/installed" "$program" "${as_user[@]}" > "$work/installed/out.txt"
cmp "$work/built/shot.png" "$work/installed/shot.png" || { echo "package-check: the installed game draws another picture" >&2; exit 1; }
prefs="$home/.local/share/dolphin/prefs.json"
[[ -s "$prefs" ]] || { echo "package-check: the installed game saved nothing under $prefs" >&2; exit 1; }
if [[ -n "$(find "$home" -mindepth 1 ! -path "$home/.local" ! -path "$home/.local/share" ! -path "$home/.local/share/dolphin*" -print -quit)" ]]; then
  echo "package-check: the game wrote outside its data folder:" >&2; find "$home" >&2; exit 1
fi

if (( installed )); then
  before=$(sha256sum "$prefs")
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq dolphin-splash
  [[ "$(sha256sum "$prefs")" == "$before" ]] || { echo "package-check: removing the package touched $prefs" >&2; exit 1; }
  [[ ! -e /usr/games/dolphin-splash ]] || { echo "package-check: the program outlived its package" >&2; exit 1; }
fi
echo "package-check: $deb builds, validates, installs, plays as a user and saves in $prefs"
