#!/bin/sh
# Builds the editor as a web page: build-web/ holds index.html, pado.js and
# pado.wasm, all a static host needs.
set -eu
cd "$(dirname "$0")/.."
. tools/packages.sh
installpackages $webpackages
# Debian's Emscripten runs its JavaScript tools with the system's Node modules.
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S . -B build-web-cmake -G Ninja -DCMAKE_BUILD_TYPE=Release -DPADO_TESTS=OFF \
    -DPADO_WERROR=ON >/dev/null
cmake --build build-web-cmake -j "${PADO_JOBS:-3}"
mkdir -p build-web
cp build-web-cmake/index.html build-web-cmake/pado.js build-web-cmake/pado.wasm build-web/
echo "build-web/: index.html pado.js pado.wasm"
