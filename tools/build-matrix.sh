#!/bin/sh
# Builds pado the ways other people will, and runs the test suite on each:
# a plain Release build with GCC, one with clang, and one with Debian's
# packaging flags (dpkg-buildflags, all hardening on, build type None as
# Debian's own CMake packaging uses). Warnings are errors here, so a warning
# that only an optimiser or another compiler raises is caught before someone
# else meets it. Each builds the benchmarks and timing tools too, which
# nothing else builds.
set -eu
cd "$(dirname "$0")/.."
. tools/packages.sh
installpackages $buildpackages $benchpackages dpkg-dev clang xvfb xauth xdotool imagemagick
jobs=$(nproc)

# configure DIRECTORY CMAKE-ARGUMENTS...: from scratch, since CMake takes
# CXXFLAGS and LDFLAGS from the environment only when it first configures.
check() {
    directory=$1
    shift
    rm -rf "$directory"
    cmake -S . -B "$directory" -G Ninja -DPADO_WERROR=ON -DPADO_BENCH=ON "$@" >/dev/null
    cmake --build "$directory"
    ctest --test-dir "$directory" --output-on-failure -j "$jobs"
}

check build-gcc-release -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++
check build-clang-release -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CXXFLAGS LDFLAGS
check build-debian-flags -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_COMPILER=g++
