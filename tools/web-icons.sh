#!/bin/sh
# Writes the web page's icons (src/web/favicon.png, icon-192.png, icon-512.png
# and icon-maskable-512.png) from the desktop's icon files in res/, which
# tools/mkicon.sh draws. The maskable one keeps the drawing inside the middle
# 80 %, on the drawing's own blue, so a round or squircle mask cuts no wheel.
# Run it after tools/mkicon.sh and commit what it writes.
set -eu
cd "$(dirname "$0")/.."
icons=res/icons/hicolor
big=$icons/256x256/apps/io.github.pado.Pado.png
strip="-dither None -colors 48 -strip -define png:exclude-chunks=date,time"
convert $icons/32x32/apps/io.github.pado.Pado.png $strip PNG8:src/web/favicon.png
convert "$big" -filter Lanczos -resize 192x192 $strip PNG8:src/web/icon-192.png
convert "$big" -filter Lanczos -resize 512x512 $strip PNG8:src/web/icon-512.png
convert "$big" -filter Lanczos -resize 410x410 -background 'rgb(93,158,255)' -gravity center \
    -extent 512x512 $strip PNG8:src/web/icon-maskable-512.png
echo "wrote src/web/favicon.png icon-192.png icon-512.png icon-maskable-512.png"
