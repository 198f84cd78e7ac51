#!/bin/sh
# Draws res/pado.ico, the icon of pado.exe: the editor's own side view of the
# car in the livery of the first team of the sample game, as pado-headless
# draws it in the game's palette, cut from the screen, stretched to the 4:3
# shape the screen is shown at, on a transparent background, in the sizes
# Windows asks for (16 to 256 pixels square).
#
#   tools/mkicon.sh [BUILD]   BUILD: a Linux build directory (default build)
# Needs ImageMagick. The icon is committed; run this again only to change it.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/pado-mkgame" "$work/game" first
printf 'wait 10\n' >"$work/script"
headless=$(cd "$build" && pwd)/pado-headless
(cd "$work/game" && "$headless" --script "$work/script" --screen "$work/screen.png" \
    -- names.nam >/dev/null 2>&1) || [ $? = 99 ]

# The car view's corner is (180, 103) with a row of margin; the background
# around the car, one grey, is cleared from the four corners.
convert "$work/screen.png" -crop 140x44+180+103 +repage -type TrueColorAlpha -fill none \
    -draw 'color 0,0 floodfill' -draw 'color 139,0 floodfill' \
    -draw 'color 0,43 floodfill' -draw 'color 139,43 floodfill' -trim +repage \
    -filter point -resize '100%x120%' "$work/car.png"
convert "$work/car.png" -background none -resize 256x256 -gravity center -extent 256x256 \
    -define icon:auto-resize=256,48,32,16 res/pado.ico
echo "wrote res/pado.ico"
