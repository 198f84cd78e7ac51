#!/bin/sh
# Builds the editor as a web page: build-web/ holds index.html, its script and
# style, pado.js, pado.wasm, the manifest, the icons and the service worker,
# all a static host needs.
set -eu
cd "$(dirname "$0")/.."
. tools/packages.sh
installpackages $webpackages
# Debian's Emscripten runs its JavaScript tools with the system's Node modules.
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S . -B build-web-cmake -G Ninja -DCMAKE_BUILD_TYPE=Release -DPADO_TESTS=OFF \
    -DPADO_WERROR=ON >/dev/null
cmake --build build-web-cmake -j "${PADO_JOBS:-3}"
rm -rf build-web
cp -r build-web-cmake/site build-web
# The service worker's cache is named for this build's files, whose hashes it
# holds: a new build is a new worker, which replaces what the old one kept.
python3 tools/web-worker.py src/web/page/sw.js build-web
echo "build-web/: $(cd build-web && echo *)"
