#!/bin/sh
# Cross-builds pado for 64-bit Windows with Debian's mingw-w64 toolchain and
# packs build-windows/pado-windows.zip, whose one folder pado-VERSION holds
# pado.exe (the desktop program), pado.com (the same editor for the Command
# Prompt) and pado-table.exe, which need no DLL beside them, a short read-me,
# pado's licence and the licence notices of what the programs link. SDL2 is
# built here from Debian's source package with the same toolchain and linked
# into pado.exe and pado.com with the compiler's runtime; libxlsxwriter,
# libzip and expat, built the same way, into pado-table.exe with zlib, from
# Debian's mingw-w64 package, for the workbooks it exports and the
# spreadsheet files it imports.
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
        apt-get "$@" update -qq && cd "$sources" && apt-get "$@" source -qq libsdl2 libpng1.6 libxlsxwriter libzip expat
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
findsources() {
    sdlsource=$(sourcedir libsdl2) && pngsource=$(sourcedir libpng1.6) &&
        xlsxsource=$(sourcedir libxlsxwriter) && zipsource=$(sourcedir libzip) &&
        expatsource=$(sourcedir expat)
}
findsources || {
    fetchsources
    findsources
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

# What pado-table.exe reads and writes spreadsheets with, each static: expat
# for the XML of the files it imports, libzip for their archives, and
# libxlsxwriter for the workbooks it exports. libzip and libxlsxwriter pack
# with zlib, Debian's mingw-w64 package. libzip needs none of its optional
# compressions or encryptions to read a spreadsheet. libxlsxwriter uses the
# minizip it carries (Debian has no mingw-w64 package of it) and, for the
# parts it writes before packing them, the tmpfileplus it carries, which
# makes them in the directory pado-table names and has Windows delete them
# when they are closed; the C library's tmpfile() would make them in the
# root of the current drive, where a user may not write. Without images to
# tell apart, it needs no MD5.
if [ ! -f "$prefix/lib/libexpat.a" ]; then
    cmake -S "$expatsource/expat" -B "$out/expat" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF \
        -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_FUZZERS=OFF \
        >"$out/expat-configure.log"
    # Debian builds expat with its configure script, which defines XML_DTD
    # as 1, and its security fixes test "#if XML_DTD == 1"; CMake's header
    # defines it empty, so it is given the value here.
    sed -i 's/^#define XML_DTD$/#define XML_DTD 1/' "$out/expat/expat_config.h"
    cmake --build "$out/expat" >"$out/expat-build.log"
    cmake --install "$out/expat" >/dev/null
fi
if [ ! -f "$prefix/lib/libzip.a" ]; then
    cmake -S "$zipsource" -B "$out/libzip" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
        -DZLIB_USE_STATIC_LIBS=ON -Wno-dev \
        -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF \
        -DENABLE_WINDOWS_CRYPTO=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF \
        -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF \
        >"$out/libzip-configure.log"
    cmake --build "$out/libzip" >"$out/libzip-build.log"
    cmake --install "$out/libzip" >/dev/null
fi
if [ ! -f "$prefix/lib/libxlsxwriter.a" ]; then
    cmake -S "$xlsxsource" -B "$out/libxlsxwriter" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
        -DZLIB_USE_STATIC_LIBS=ON -DUSE_SYSTEM_MINIZIP=OFF -DUSE_STANDARD_TMPFILE=OFF \
        -DUSE_NO_MD5=ON -DUSE_OPENSSL_MD5=OFF -DUSE_DTOA_LIBRARY=OFF \
        -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF \
        >"$out/libxlsxwriter-configure.log"
    cmake --build "$out/libxlsxwriter" >"$out/libxlsxwriter-build.log"
    cmake --install "$out/libxlsxwriter" >/dev/null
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
# The licence notices of everything linked into pado.exe, pado.com and
# pado-table.exe, as their link maps list it. Each archive the linker took
# members from names the notice the package carries for it; an archive that
# is new (another library, another runtime) stops the build until its notice
# is added, and so does a notice named here but not written below.
for map in "$out/pado/pado.exe.map" "$out/pado/pado.com.map" "$out/pado/pado-table.exe.map"; do
    if [ ! -f "$map" ]; then
        echo "no link map $map" >&2
        exit 1
    fi
    # Archive members come in the map's first part as "path/libNAME.a(member)".
    sed -n '1,/^Discarded input sections/p' "$map" | grep -o '[^ /(]*\.a([^)]*)'
done | sort -u >"$out/linked-members.txt"
sed 's/(.*//' "$out/linked-members.txt" | sort -u >"$out/linked-archives.txt"
noticeof() {
    case $1 in
    # pado's own code, under its own licence, and the import libraries of
    # the Windows system DLLs.
    libpado*.a) echo LICENSE.txt ;;
    libkernel32.a | libuser32.a | libgdi32.a | libwinmm.a | libimm32.a | libole32.a | \
        liboleaut32.a | libshell32.a | libversion.a | libadvapi32.a | libuuid.a | libsetupapi.a) ;;
    libSDL2.a) echo licence-sdl2.txt ;;
    libxlsxwriter.a) echo licence-libxlsxwriter.txt ;;
    libzip.a) echo licence-libzip.txt ;;
    libexpat.a) echo licence-expat.txt ;;
    libz.a) echo licence-zlib.txt ;;
    libstdc++.a | libgcc.a | libgcc_eh.a) echo licence-gcc-runtime.txt ;;
    # mingw-w64's start-up code and C runtime and its POSIX threads.
    libmingw32.a | libmingwex.a | libmsvcrt.a | libmoldname.a | libpthread.a | libwinpthread.a)
        echo licence-mingw-w64.txt
        ;;
    *) return 1 ;;
    esac
}
for archive in $(cat "$out/linked-archives.txt"); do
    noticeof "$archive" >/dev/null || {
        echo "pado links $archive, for which the package has no licence notice" >&2
        exit 1
    }
done
# pado-table.exe reads and writes spreadsheets as on Linux: CMake builds it
# without them when it does not find their libraries.
for archive in libxlsxwriter.a libzip.a libexpat.a; do
    sed -n '1,/^Discarded input sections/p' "$out/pado/pado-table.exe.map" | grep -q "/$archive(" || {
        echo "pado-table.exe does not link $archive: it would read and write no spreadsheet" >&2
        exit 1
    }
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
if grep -q '^libSDL2\.a(yuv_rgb\.c\.obj)$' "$out/linked-members.txt"; then
    crlf "$sdlsource/src/video/yuv2rgb/LICENSE" >"$package/licence-sdl2-yuv2rgb.txt"
fi
# libxlsxwriter's licence, with those of the code it carries (its text is a
# page of its documentation, whose frame is left out). tmpfileplus, under the
# Mozilla Public License, is linked unchanged; where its source is, and the
# licence's text, go with it.
xlsxversion=$(dpkg-parsechangelog -l "$xlsxsource/debian/changelog" -S Version)
{
    cat <<EOF
pado-table.exe links libxlsxwriter, built from Debian's source package
libxlsxwriter $xlsxversion with the minizip and tmpfileplus it carries.
tmpfileplus is linked unchanged; its source is that package's
third_party/tmpfileplus, at
https://sources.debian.org/src/libxlsxwriter/$xlsxversion/third_party/tmpfileplus/
and in Debian's archive, https://snapshot.debian.org/package/libxlsxwriter/$xlsxversion/
EOF
    sed '/^\/\*\*$/d; /^@page license/d; /^Next: @ref/d; /^\*\/$/d' "$xlsxsource/License.txt"
    printf '\n\nThe Mozilla Public License, version 2.0, of tmpfileplus:\n\n'
    cat /usr/share/common-licenses/MPL-2.0
} | crlf >"$package/licence-libxlsxwriter.txt"
crlf "$zipsource/LICENSE" >"$package/licence-libzip.txt"
crlf "$expatsource/expat/COPYING" >"$package/licence-expat.txt"
# zlib, Debian's mingw-w64 build, under its own licence.
crlf /usr/share/doc/libz-mingw-w64-dev/copyright >"$package/licence-zlib.txt"
# mingw-w64's runtime (its thread library asks for its notice to go with
# every copy), and GCC's runtime libraries (libstdc++, libgcc) under the GPL
# with the GCC Runtime Library Exception.
crlf /usr/share/doc/mingw-w64-common/copyright >"$package/licence-mingw-w64.txt"
crlf /usr/share/doc/gcc-mingw-w64-base/copyright >"$package/licence-gcc-runtime.txt"
for archive in $(cat "$out/linked-archives.txt"); do
    for notice in $(noticeof "$archive"); do
        if [ ! -f "$package/$notice" ]; then
            echo "pado links $archive, whose notice $notice is not in the package" >&2
            exit 1
        fi
    done
done
files=$(cd "$package" && ls)
(cd "$out/package" && zip -q -X "$out/pado-windows.zip" "$folder/" $(for file in $files; do
    echo "$folder/$file"
done))
echo "built $out/pado-windows.zip"
