#!/bin/sh
# Writes the icon files kept in res/ from the icon's one drawing
# (src/desktop/icon.cpp): res/icons/hicolor/SIZExSIZE/apps/io.github.pado.Pado.png
# for the desktop's menus at 16 to 256 pixels, and res/pado.ico for the
# Windows program. Run it after changing the drawing and commit what it
# writes; the test Icon.KeptFilesMatchTheDrawing fails until then.
#
#   tools/mkicon.sh [BUILD]   BUILD: a build directory (default build)
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target pado-mkicon
"$build/pado-mkicon" res
echo "wrote res/pado.ico and res/icons/hicolor/*/apps/io.github.pado.Pado.png"
