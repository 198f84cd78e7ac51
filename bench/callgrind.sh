#!/bin/bash
# Instructions executed by a fixed scripted run of the editor: pado-headless
# runs bench/fixed.script on a generated sample game under callgrind, twice,
# and the total instruction count (Ir) of each run is printed. The count does
# not depend on the machine's load, so it shows a change in the editor's own
# work where timings would drown it in noise.
#
#   bench/callgrind.sh BUILD_DIR
#
# BUILD_DIR holds pado-headless and pado-mkgame; nothing is built here.
# Needs the package valgrind.
set -euo pipefail
export LC_ALL=C

if [ $# -ne 1 ]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
script=$(cd "$(dirname "$0")" && pwd)/fixed.script
for program in "$build/pado-headless" "$build/pado-mkgame"; do
    if [ ! -x "$program" ]; then
        echo "missing $program" >&2
        exit 2
    fi
done
command -v valgrind >/dev/null || {
    echo "missing valgrind" >&2
    exit 2
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

counts=()
for run in 1 2; do
    # A fresh game each time, at a path of the same length, and the same small
    # environment: the dynamic loader's and the C library's start-up work
    # depends on both.
    rm -rf "$work/game"
    "$build/pado-mkgame" "$work/game" first
    (cd "$work/game" &&
        env -i PATH=/usr/bin:/bin LC_ALL=C valgrind --tool=callgrind \
            --callgrind-out-file="$work/callgrind.out" \
            "$build/pado-headless" --script "$script" -- names.nam \
            >"$work/out" 2>"$work/valgrind.log") || {
        echo "run $run failed:" >&2
        cat "$work/valgrind.log" "$work/out" >&2
        exit 1
    }
    grep -q '^PADO v1.3$' "$work/out" || {
        echo "run $run did not reach the exit banner" >&2
        exit 1
    }
    count=$(awk '$1 == "summary:" || $1 == "totals:" { print $2; exit }' "$work/callgrind.out")
    counts+=("$count")
    printf 'run %d: Ir %d\n' "$run" "$count"
done
if [ "${counts[0]}" = "${counts[1]}" ]; then
    echo "repeatable: both runs executed the same number of instructions"
else
    echo "NOT repeatable: the runs differ by $((counts[1] - counts[0])) instructions"
    exit 1
fi
