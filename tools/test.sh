#!/bin/sh
# Builds everything and runs the whole test suite, once plainly and once under
# AddressSanitizer and UndefinedBehaviorSanitizer, then once more with clang,
# building the fuzz targets and replaying their seed corpora. Warnings are
# errors in all three.
set -eu
cd "$(dirname "$0")/.."
. tools/packages.sh
installpackages $buildpackages $tablepackages xvfb xauth xdotool imagemagick openbox x11-utils clang libclang-rt-14-dev \
    zenity dbus-daemon xdg-desktop-portal xdg-desktop-portal-gtk python3-gi gir1.2-glib-2.0 desktop-file-utils appstream
jobs=$(nproc)

# The gtest programs run whole as well, each in one process with its tests in
# a shuffled order: no test may lean on what another left behind, or on
# running alone as ctest runs it. The seed is printed to run an order again.
onepass() {
    seed=$(($(date +%s) % 99999 + 1))
    echo "$1: the tests in one process, shuffled with --gtest_random_seed=$seed"
    "$1/tests/pado-tests" --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1
    "$1/tests/pado-dialog-tests" --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1
}

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPADO_WERROR=ON >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j "$jobs"
onepass build

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPADO_SANITIZE=ON -DPADO_WERROR=ON >/dev/null
cmake --build build-sanitize
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DPADO_SANITIZE=ON -DPADO_FUZZ=ON -DPADO_TESTS=OFF -DPADO_WERROR=ON >/dev/null
cmake --build build-fuzz
ctest --test-dir build-fuzz --output-on-failure -j "$jobs"

# The web page in a browser.
sh tools/web-test.sh
