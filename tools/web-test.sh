#!/bin/sh
# The browser tests: the web page in Debian's headless Chromium, held to
# pado-headless for the same presses (tests/web/web_test.py).
set -eu
cd "$(dirname "$0")/.."
. tools/packages.sh
installpackages $buildpackages $webtestpackages
sh tools/web-build.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPADO_WERROR=ON >/dev/null
cmake --build build -j "${PADO_JOBS:-3}" --target pado-headless pado-mkgame
# Debian's Python, which has Debian's Selenium and PNG reader.
/usr/bin/python3 -W error::ResourceWarning tests/web/web_test.py build-web build/pado-headless \
    build/pado-mkgame
