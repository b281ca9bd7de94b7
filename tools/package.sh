#!/usr/bin/env bash
# Builds the Debian package from the tree: build-package/dolphin-splash_*.deb.
# The build runs on a clean copy of the tree (tracked and new files, no build
# folders), so nothing of a developer's build can reach the package.
#   tools/package.sh            JOBS=N limits the parallel build (default: all cores)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh --package

# One version everywhere: CMake's, the Debian changelog's, the newest AppStream release's and the man page's.
project=$(sed -n 's/^project(dolphin VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
debian=$(dpkg-parsechangelog -S Version)
appstream=$(grep -o '<release version="[^"]*"' packaging/*.metainfo.xml.in | head -1 | cut -d'"' -f2)
man=$(sed -n 's/^\.TH .*"Dolphin Splash \([0-9.]*\)".*/\1/p' packaging/dolphin-splash.6)
if [[ "$project" != "$debian" || "$project" != "$appstream" || "$project" != "$man" ]]; then
  echo "package.sh: versions differ: CMakeLists.txt $project, debian/changelog $debian, metainfo $appstream," \
       "man page $man" >&2
  exit 1
fi

out=build-package
rm -rf "$out"
src="$out/dolphin-splash-$project"
mkdir -p "$src"
git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' f; do
  [[ -e "$f" ]] && printf '%s\0' "$f"
done | xargs -0 cp -P --parents -t "$src"

jobs=${JOBS:-$(nproc)}
(cd "$src" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -b -us -uc)
rm -rf "$src"
ls "$out"/*.deb
