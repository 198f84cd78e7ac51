#!/bin/bash
# The release date as the Debian changelog writes it (cmake/releasedate.cmake),
# against GNU date for days where a reckoning of the weekday goes wrong
# first: January and February, which count with the year before, 29
# February of a leap year, the century years 1900 and 2100, which are no
# leap years, and 2000, which is one; and the dates it must refuse.
#
#   releasedate_test.sh CMAKE SOURCE
set -euo pipefail
cmake=$1
script=$2/cmake/releasedate.cmake
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
dates=(2026-12-17 1992-09-01 2024-01-01 2024-01-31 2024-02-29 2024-03-01 2025-02-28
    2025-03-01 2000-02-29 2000-03-01 1900-02-28 1900-03-01 2100-02-28 2100-03-01 2031-07-05
    2038-01-19 2099-12-31)
list=$(IFS=';' && echo "${dates[*]}")
got=$("$cmake" -DPADO_PRINT_DATES="$list" -P "$script" 2>&1) || fail "cmake -P: $got"
expected=$(for date in "${dates[@]}"; do date -u -d "$date" '+%a, %d %b %Y %H:%M:%S +0000'; done)
[ "$got" = "$expected" ] || fail "the dates as reckoned:"$'\n'"$(diff <(echo "$expected") <(echo "$got"))"

for bad in 2023-02-29 1900-02-29 2100-02-29 2026-04-31 2026-13-01 2026-00-10 2026-01-00 \
    2026-1-17 26-12-17 2026-12-17T00; do
    if out=$("$cmake" -DPADO_PRINT_DATES="$bad" -P "$script" 2>&1); then
        fail "the date '$bad' is taken: $out"
    fi
    grep -q "release date \"$bad\"" <<<"$out" || fail "the refusal of '$bad' does not name it: $out"
done
echo "release dates: every day as GNU date writes it; impossible ones refused"
