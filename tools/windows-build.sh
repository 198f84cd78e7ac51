#!/bin/sh
# Cross-builds pado for 64-bit Windows with Debian's mingw-w64 toolchain and
# packs build-windows/pado-windows.zip, whose one folder pado-VERSION holds
# pado.exe (the desktop program), pado.com (the same editor for the Command
# Prompt) and pado-table.exe, which need no DLL beside them, a short read-me,
# pado's licence and the licence notices of what the programs link. SDL2 is
# built here from Debian's source package with the same toolchain and linked
# into pado.exe and pado.com with the compiler's runtime.
# pado-headless.exe and pado-boxcontrols.exe, for the tests under Wine, are
# built beside it but not packed; pado-headless.exe also links libpng, built
# the same way, and zlib, from Debian's mingw-w64 package.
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

# Debian's source packages, from the archives the system's binary packages
# come from, so that they are the sources of what Debian ships: every suite,
# the security suite first of all when it has a newer version. apt works
# here from a state of its own under build-windows, removed afterwards: the
# deb-src entries, the indexes and the caches live there, and the machine's
# own package sources and lists are never changed.
apt=$out/apt
# The system's Debian entries as deb-src entries; "nosecurity" leaves out
# the security suite.
writesources() {
    : >"$apt/sources.list"
    rm -f "$apt/sources.list.d/debian-src.sources"
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        awk -v skip="$1" 'BEGIN { RS = ""; ORS = "\n\n" }
            skip == "nosecurity" && /-security/ { next } { print }' \
            /etc/apt/sources.list.d/debian.sources |
            sed 's/^Types:.*/Types: deb-src/' >"$apt/sources.list.d/debian-src.sources"
    fi
    if [ -f /etc/apt/sources.list ]; then
        sed -n 's/^deb /deb-src /p' /etc/apt/sources.list |
            if [ "$1" = nosecurity ]; then grep -v -- '-security' || true; else cat; fi \
                >"$apt/sources.list"
    fi
    if [ ! -s "$apt/sources.list" ] && [ ! -s "$apt/sources.list.d/debian-src.sources" ]; then
        echo "no Debian archive in /etc/apt/sources.list(.d/debian.sources) to take sources from" >&2
        return 1
    fi
}
# apt-get warns that it fetches as root; the log is shown if it fails.
fetchfrom() {
    writesources "$1" || return 1
    rm -rf "${sources:?}"/*
    (
        set -- -o Dir::Etc::SourceList="$apt/sources.list" \
            -o Dir::Etc::SourceParts="$apt/sources.list.d" \
            -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache"
        apt-get "$@" update -qq && cd "$sources" && apt-get "$@" source -qq libsdl2 libpng1.6
    ) >"$out/fetch.log" 2>&1
}
fetchsources() {
    rm -rf "$apt"
    mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial"
    status=0
    if ! fetchfrom all; then
        # A mirror may carry the security suite's indexes but not its files.
        echo "the sources could not be fetched from every suite; trying without the security suite:" >&2
        grep '^E:' "$out/fetch.log" >&2 || true
        fetchfrom nosecurity || {
            cat "$out/fetch.log" >&2
            status=1
        }
    fi
    rm -rf "$apt"
    return $status
}
sourcedir() {
    for directory in "$sources"/"$1"-*/; do
        [ -d "$directory" ] && echo "${directory%/}" && return 0
    done
    return 1
}
sdlsource=$(sourcedir libsdl2) && pngsource=$(sourcedir libpng1.6) || {
    fetchsources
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
    -DPADO_WERROR=ON -DCMAKE_EXE_LINKER_FLAGS=-s >/dev/null
cmake --build "$out/pado" --target pado pado-console pado-headless pado-table \
    pado-boxcontrols
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/pado/CMakeCache.txt")

# The package: one folder, which a Windows user unpacks where they like (the
# game's directory, or beside it).
rm -rf "$out/package" "$out/pado-windows.zip"
folder=pado-$version
package=$out/package/$folder
mkdir -p "$package"
cp "$out/pado/pado.exe" "$out/pado/pado.com" "$out/pado/pado-table.exe" "$package/"
# The read-me, doc/pado-readme.txt, with the version filled in and line ends
# for every text viewer on the system.
sed "s/@VERSION@/$version/g; s/\$/\r/" doc/pado-readme.txt >"$package/pado-readme.txt"
# The licence notices of everything linked into pado.exe and pado.com, as
# their link maps list it. Each archive the linker took members from must
# have its notice here; an archive that is new (another library, another
# runtime) stops the build until its notice is added.
for map in "$out/pado/pado.exe.map" "$out/pado/pado.com.map"; do
    if [ ! -f "$map" ]; then
        echo "no link map $map" >&2
        exit 1
    fi
    # Archive members come in the map's first part as "path/libNAME.a(member)".
    sed -n '1,/^Discarded input sections/p' "$map" | grep -o '[^ /(]*\.a([^)]*)'
done | sort -u >"$out/linked-members.txt"
sed 's/(.*//' "$out/linked-members.txt" | sort -u >"$out/linked-archives.txt"
for archive in $(cat "$out/linked-archives.txt"); do
    case $archive in
    # pado's own code, under its own licence.
    libpado*.a) ;;
    libSDL2.a) ;;
    libstdc++.a | libgcc.a | libgcc_eh.a) ;;
    # mingw-w64's start-up code and C runtime, its POSIX threads and the
    # import libraries of the Windows system DLLs.
    libmingw32.a | libmingwex.a | libmsvcrt.a | libmoldname.a | libpthread.a | libwinpthread.a) ;;
    libkernel32.a | libuser32.a | libgdi32.a | libwinmm.a | libimm32.a | libole32.a | \
        liboleaut32.a | libshell32.a | libversion.a | libadvapi32.a | libuuid.a | libsetupapi.a) ;;
    *)
        echo "pado links $archive, for which the package has no licence notice" >&2
        exit 1
        ;;
    esac
done
# Text files with the line ends every viewer on the system reads.
crlf() {
    sed 's/$/\r/' "$@"
}
crlf LICENSE >"$package/LICENSE.txt"
# SDL2 under its zlib licence; inside it, the YUV conversion code of
# yuv2rgb carries a BSD licence that asks for its notice with every binary.
{
    cat "$sdlsource/LICENSE.txt"
    printf '\nSDL_rotate.c in SDL2 comes from SDL_gfx, Copyright (C) 2001-2011 Andreas\n'
    printf 'Schiffler, under the same zlib licence. The YUV conversion code, linked\n'
    printf 'into pado.exe and pado.com, has its own notice: licence-sdl2-yuv2rgb.txt.\n'
} | crlf >"$package/licence-sdl2.txt"
files="pado.exe pado.com pado-table.exe pado-readme.txt LICENSE.txt licence-sdl2.txt"
if grep -q '^libSDL2\.a(yuv_rgb\.c\.obj)$' "$out/linked-members.txt"; then
    crlf "$sdlsource/src/video/yuv2rgb/LICENSE" >"$package/licence-sdl2-yuv2rgb.txt"
    files="$files licence-sdl2-yuv2rgb.txt"
fi
# mingw-w64's runtime (its thread library asks for its notice to go with
# every copy), and GCC's runtime libraries (libstdc++, libgcc) under the GPL
# with the GCC Runtime Library Exception.
crlf /usr/share/doc/mingw-w64-common/copyright >"$package/licence-mingw-w64.txt"
crlf /usr/share/doc/gcc-mingw-w64-base/copyright >"$package/licence-gcc-runtime.txt"
files="$files licence-mingw-w64.txt licence-gcc-runtime.txt"
(cd "$out/package" && zip -q -X "$out/pado-windows.zip" "$folder/" $(for file in $files; do
    echo "$folder/$file"
done))
echo "built $out/pado-windows.zip"
