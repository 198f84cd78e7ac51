#!/bin/bash
# Fails when the editor's own work has grown: counts the instructions of
# pado-headless running bench/fixed.script (bench/callgrind.sh) and compares
# the count with the one recorded in bench/callgrind-baseline.txt, allowing
# 10 % more. Instruction counts do not depend on the machine's load, so the
# guard cannot flake on a busy machine the way a timing would.
#
#   bench/callgrind-guard.sh BUILD_DIR
#
# BUILD_DIR is a RelWithDebInfo build (the one tools/test.sh makes in
# "build"), since the baseline was taken from one. When a change makes the
# editor do more work on purpose, update the baseline in the same commit and
# say why there.
set -euo pipefail
export LC_ALL=C

if [ $# -ne 1 ]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tools/packages.sh"
installpackages valgrind

baseline=$(grep -v '^#' "$here/callgrind-baseline.txt" | awk 'NF { print $1; exit }')
output=$(bash "$here/callgrind.sh" "$1") || {
    echo "$output" >&2
    exit 1
}
count=$(echo "$output" | awk '$1 == "run" && $2 == "1:" { print $4 }')
limit=$((baseline + baseline / 10))
echo "instructions: $count (baseline $baseline, limit $limit)"
if [ "$count" -gt "$limit" ]; then
    echo "FAIL: the fixed run executed $((100 * (count - baseline) / baseline)) % more instructions" \
        "than the baseline in bench/callgrind-baseline.txt" >&2
    exit 1
fi
