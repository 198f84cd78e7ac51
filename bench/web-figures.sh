#!/bin/sh
# The web page's budgets beside the desktop program's first frame, in one run:
# the gzipped size of what the page loads, the bytes a first visit downloads
# (the service worker's included), its first frame on a slow phone and network
# (fresh, and through the service worker in the same browser session and in a
# new one), the page's load event to its
# first screen, Lighthouse's scores (npm's lighthouse with Debian's Chromium),
# and (when BUILD_DIR holds the timing build) the desktop's launch to its
# first presented frame from bench/window-figures.sh. Screenshots of the page
# go to SHOTS_DIR.
#
#   bench/web-figures.sh [BUILD_DIR] [SHOTS_DIR]
#
# BUILD_DIR is a build configured with -DPADO_BENCH=ON; build-web/ comes from
# tools/web-build.sh.
set -eu
cd "$(dirname "$0")/.."
build="${1:-build-bench}"
shots="${2:-/work/shots}"
# Lighthouse from npm, kept in build-lighthouse/; it drives Debian's Chromium.
lighthouse=build-lighthouse/node_modules/.bin/lighthouse
if [ ! -x "$lighthouse" ] && command -v npm >/dev/null; then
    npm install --no-audit --no-fund --prefix build-lighthouse lighthouse >/dev/null
fi
[ -x "$lighthouse" ] || lighthouse=""
echo "== the web page (headless Chromium, served by tools/web-serve.py)"
/usr/bin/python3 bench/web_figures.py build-web "$shots" $lighthouse
if [ -x "$build/bench/pado-timing" ]; then
    echo "== the desktop program, for comparison"
    bash bench/window-figures.sh "$build" 2>&1 | sed -n '/start-up/,/launch to first frame/p'
else
    echo "(no $build/bench/pado-timing: configure with -DPADO_BENCH=ON for the desktop figure)"
fi
