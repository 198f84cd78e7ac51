#!/bin/sh
# Builds pado, writes a sample game directory and opens the editor on it.
# Only the two programs it runs are built, not the tests, so a fresh clone
# shows the editor within a minute.
set -eu
cd "$(dirname "$0")/.."
. tools/packages.sh
installpackages $buildpackages
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target pado pado-mkgame
build/pado-mkgame build/sample
cd build/sample
exec ../pado names.nam
