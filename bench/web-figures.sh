#!/bin/sh
# The web page's budgets beside the desktop program's first frame, in one run:
# the gzipped size of what the page loads, the page's load event to its first
# screen, and (when BUILD_DIR holds the timing build) the desktop's launch to
# its first presented frame from bench/window-figures.sh. Screenshots of the
# page go to SHOTS_DIR.
#
#   bench/web-figures.sh [BUILD_DIR] [SHOTS_DIR]
#
# BUILD_DIR is a build configured with -DPADO_BENCH=ON; build-web/ comes from
# tools/web-build.sh.
set -eu
cd "$(dirname "$0")/.."
build="${1:-build-bench}"
shots="${2:-/work/shots}"
echo "== the web page (headless Chromium)"
/usr/bin/python3 bench/web_figures.py build-web "$shots"
if [ -x "$build/bench/pado-timing" ]; then
    echo "== the desktop program, for comparison"
    bash bench/window-figures.sh "$build" 2>&1 | sed -n '/start-up/,/launch to first frame/p'
else
    echo "(no $build/bench/pado-timing: configure with -DPADO_BENCH=ON for the desktop figure)"
fi
