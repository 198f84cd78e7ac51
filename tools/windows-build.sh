#!/bin/sh
# Cross-builds pado for 64-bit Windows with Debian's mingw-w64 toolchain and
# packs build-windows/pado-windows.zip: pado.exe and pado-table.exe, which
# need no DLL beside them, and a short read-me. SDL2 and libpng are built here from Debian's source
# packages with the same toolchain and linked in; zlib comes as Debian's
# mingw-w64 package. pado-headless.exe, for the tests under Wine, is built
# beside pado.exe but not packed.
set -eu
cd "$(dirname "$0")/.."
. tools/packages.sh
installpackages cmake ninja-build dpkg-dev zip g++-mingw-w64-x86-64 libz-mingw-w64-dev

root=$(pwd)
out=$root/build-windows
sources=$out/sources
prefix=$out/prefix
toolchain=$root/cmake/mingw-w64-x86_64.cmake
mkdir -p "$sources"

# Debian's source packages, from the archive the binary packages come from:
# its first entry, mirrored as a deb-src entry in a file of our own.
sourcelist=/etc/apt/sources.list.d/pado-windows-src.sources
fetchsources() {
    if [ ! -f "$sourcelist" ]; then
        if [ ! -f /etc/apt/sources.list.d/debian.sources ]; then
            echo "no /etc/apt/sources.list.d/debian.sources to mirror for source packages" >&2
            return 1
        fi
        awk 'BEGIN { RS = ""; ORS = "\n" } NR == 1' /etc/apt/sources.list.d/debian.sources |
            sed 's/^Types: deb$/Types: deb-src/' >"$sourcelist"
    fi
    apt-get update -qq
    # apt-get warns that it fetches as root; the log is shown if it fails.
    (cd "$sources" && apt-get source -qq "$@") >"$sources/fetch.log" 2>&1 || {
        cat "$sources/fetch.log" >&2
        return 1
    }
}
sourcedir() {
    for directory in "$sources"/"$1"-*/; do
        [ -d "$directory" ] && echo "${directory%/}" && return 0
    done
    return 1
}
sdlsource=$(sourcedir libsdl2) && pngsource=$(sourcedir libpng1.6) || {
    fetchsources libsdl2 libpng1.6
    sdlsource=$(sourcedir libsdl2)
    pngsource=$(sourcedir libpng1.6)
}

# SDL2, static, with only what the editor uses: a window on the system's own
# drawing (no 3D renderers), mouse events, sound, timers and threads.
if [ ! -f "$prefix/lib/libSDL2.a" ]; then
    cmake -S "$sdlsource" -B "$out/sdl2" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON \
        -DSDL2_DISABLE_UNINSTALL=ON -DSDL_CCACHE=OFF \
        -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF \
        -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_FILESYSTEM=OFF -DSDL_XINPUT=OFF \
        -DSDL_RENDER_D3D=OFF -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF -DSDL_VULKAN=OFF \
        -DSDL_DUMMYVIDEO=OFF -DSDL_OFFSCREEN=OFF -DSDL_DUMMYAUDIO=OFF -DSDL_DISKAUDIO=OFF \
        >"$out/sdl2-configure.log"
    cmake --build "$out/sdl2" >"$out/sdl2-build.log"
    cmake --install "$out/sdl2" >/dev/null
fi

# libpng, static, for the screen images of pado-headless.
if [ ! -f "$prefix/lib/libpng.a" ]; then
    cmake -S "$pngsource" -B "$out/libpng" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF \
        >"$out/libpng-configure.log"
    cmake --build "$out/libpng" >"$out/libpng-build.log"
    cmake --install "$out/libpng" >/dev/null
fi

cmake -S . -B "$out/pado" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DPADO_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DPADO_TESTS=OFF \
    -DCMAKE_EXE_LINKER_FLAGS=-s >/dev/null
cmake --build "$out/pado" --target pado pado-headless pado-table

# The package: what a Windows user unpacks into the game's directory.
package=$out/package
rm -rf "$package" "$out/pado-windows.zip"
mkdir -p "$package"
cp "$out/pado/pado.exe" "$out/pado/pado-table.exe" "$package/"
# Line ends for every text viewer on the system.
sed 's/$/\r/' >"$package/pado-readme.txt" <<'EOF'
pado - team and driver editor for Formula One Grand Prix
========================================================

pado edits the teams and drivers of the 1992 game "Formula One Grand Prix":
each team's driver numbers, performance value and car colours, and each
driver's Q and R ratings. It changes the game's GP.EXE and keeps its own
table in PADO.DTA beside it.

Keep a copy of GP.EXE before the first save.

Running it
----------
1. Put pado.exe in the game's directory (the one holding GP.EXE).
2. Open a Command Prompt there (in Explorer, type cmd in the address bar of
   that directory and press Enter).
3. Run pado with the game's name file:

       pado names.nam

pado opens its window. Click a team on the left to edit it; W (top right)
saves, X (bottom right) or closing the window leaves without saving. A high
tone says both files were written, a double tone that two seats share a
driver number (nothing is written), a low tone that a file could not be
written (a PADO.DTA marked read-only is never changed).

pado-table.exe writes the same team table as a CSV file, for a spreadsheet,
and reads it back, saving as W does. In the game's directory:

       pado-table export names.nam > season.csv
       pado-table import names.nam season.csv

Every fault in the file is listed with its line, and then nothing is written.

pado.exe and pado-table.exe need nothing else installed.
EOF
# The notices of what is linked into pado.exe: SDL2 and mingw-w64's runtime
# (its thread library asks for its notice to go with every copy).
sed 's/$/\r/' "$sdlsource/LICENSE.txt" >"$package/licence-sdl2.txt"
sed 's/$/\r/' /usr/share/doc/mingw-w64-common/copyright >"$package/licence-mingw-w64.txt"
(cd "$package" && zip -q -X "$out/pado-windows.zip" pado.exe pado-table.exe pado-readme.txt \
    licence-sdl2.txt licence-mingw-w64.txt)
echo "built $out/pado-windows.zip"
