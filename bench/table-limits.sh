#!/bin/bash
# Time and peak memory of pado-table on the largest inputs it is given: the
# cases of the bad-input table of tests/table_test.cpp, each run five times,
# with the median time and the largest peak resident size printed.
#
#   bench/table-limits.sh BUILD_DIR
#
# BUILD_DIR holds pado-table and pado-mkgame; nothing is built here. Needs
# GNU time (the package time) for the peak memory.
set -eu
export LC_ALL=C

if [ $# -ne 1 ]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
source=$(cd "$(dirname "$0")/.." && pwd)
table=$build/pado-table
for program in "$table" "$build/pado-mkgame"; do
    if [ ! -x "$program" ]; then
        echo "missing $program" >&2
        exit 2
    fi
done
[ -x /usr/bin/time ] || {
    echo "missing /usr/bin/time (the package time)" >&2
    exit 2
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/pado-mkgame" "$work" first
cd "$work"
export TABLE=$table

head -c 100000000 /dev/zero | tr '\0' , >commas.csv
{ printf 'team,performance\n1,"'; head -c 10000000 /dev/zero | tr '\0' x; printf '"\n'; } >field.csv
{ printf 'team,performance\n1,'; head -c 1000000 /dev/zero | tr '\0' y; printf '\n'; } >bigfield.csv
{ printf 'team,performance\n'; yes 1,550 | head -n 10000; } >rows.csv
{ printf 'team,performance\n'; yes 1,550 | head -c 1000000; } >rows1mb.csv
head -c 1048576 /dev/zero | tr '\0' , >commas1mb.csv
{ printf 'team,performance\n1,'; head -c 1048000 /dev/zero | tr '\0' , ; } >rowcommas.csv
head -c 1048576 /dev/urandom | tr -d '\0' >garbage.csv
"$TABLE" export names.nam >export.csv
# The whole table padded with blank lines to the largest size read.
{ head -n 1 export.csv; head -c $((1048576 - $(wc -c <export.csv))) /dev/zero | tr '\0' '\n';
  tail -n +2 export.csv; } >padded.csv

# Spreadsheet files, as tests/table_workbooks.py makes them.
workbooks=$source/tests/table_workbooks.py
for kind in bomb truncated noworkbook emptysheet compound badshared pastcell sheet ods; do
    python3 "$workbooks" "$kind" "$kind.book" export.csv
done

cases=(
    "100 MB of commas|\$TABLE import names.nam commas.csv"
    "100 MB of commas through a pipe|head -c 100000000 /dev/zero | tr '\\\\0' , | \$TABLE import names.nam -"
    "1 MiB of commas (a header of 1,048,577 fields)|\$TABLE import names.nam commas1mb.csv"
    "a row of 1,048,002 fields|\$TABLE import names.nam rowcommas.csv"
    "/dev/zero|\$TABLE import names.nam /dev/zero"
    "a 10 MB field|\$TABLE import names.nam field.csv"
    "a 1 MB field|\$TABLE import names.nam bigfield.csv"
    "10,000 rows|\$TABLE import names.nam rows.csv"
    "1 MiB of rows (142,857 faults)|\$TABLE import names.nam rows1mb.csv"
    "1 MiB of garbage without NUL bytes|\$TABLE import names.nam garbage.csv"
    "the table padded to 1 MiB, dry run|\$TABLE import --dry-run names.nam padded.csv"
    "a ZIP bomb (100 MiB in the workbook part)|\$TABLE import names.nam bomb.book"
    "a truncated workbook|\$TABLE import names.nam truncated.book"
    "an archive without a workbook|\$TABLE import names.nam noworkbook.book"
    "a workbook whose first sheet is empty|\$TABLE import names.nam emptysheet.book"
    "an encrypted workbook|\$TABLE import names.nam compound.book"
    "a shared string out of range|\$TABLE import names.nam badshared.book"
    "a cell past the table|\$TABLE import names.nam pastcell.book"
    "the table as .xlsx, dry run|\$TABLE import --dry-run names.nam sheet.book"
    "the table as .ods, dry run|\$TABLE import --dry-run names.nam ods.book"
)
printf '%-48s %10s %14s\n' case "median s" "peak KB"
for entry in "${cases[@]}"; do
    name=${entry%%|*}
    command=${entry#*|}
    times=()
    peak=0
    for run in 1 2 3 4 5; do
        /usr/bin/time -o measure -f '%e %M' sh -c "$command" >/dev/null 2>&1 || true
        # A failing command gets a line of its own before the figures.
        read -r seconds kb < <(tail -n 1 measure)
        times+=("$seconds")
        [ "$kb" -gt "$peak" ] && peak=$kb
    done
    median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 3p)
    printf '%-48s %10s %14s\n' "$name" "$median" "$peak"
done
