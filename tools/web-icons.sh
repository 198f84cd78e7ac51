#!/bin/sh
# Writes the web page's icons (src/web/page/favicon.png, icon-192.png, icon-512.png
# and icon-maskable-512.png) from the desktop's icon files in res/, which
# tools/mkicon.sh draws. The maskable one is drawn by pado-mkicon: the car
# smaller, inside the circle of 40 % of the side that every mask keeps, on
# the badge's blue to the edges, so a round or squircle mask cuts no wheel.
# Run it after tools/mkicon.sh and commit what it writes.
#
#   tools/web-icons.sh [BUILD]   BUILD: a build directory (default build)
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target pado-mkicon
maskable=$(mktemp --suffix=.png)
trap 'rm -f "$maskable"' EXIT
"$build/pado-mkicon" --maskable "$maskable"
icons=res/icons/hicolor
big=$icons/256x256/apps/io.github.pado.Pado.png
strip="-dither None -colors 48 -strip -define png:exclude-chunks=date,time"
convert $icons/32x32/apps/io.github.pado.Pado.png $strip PNG8:src/web/page/favicon.png
convert "$big" -filter Lanczos -resize 192x192 $strip PNG8:src/web/page/icon-192.png
convert "$big" -filter Lanczos -resize 512x512 $strip PNG8:src/web/page/icon-512.png
convert "$maskable" $strip PNG8:src/web/page/icon-maskable-512.png
echo "wrote src/web/page/favicon.png icon-192.png icon-512.png icon-maskable-512.png"
