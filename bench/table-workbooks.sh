#!/bin/bash
# Time and peak memory of pado-table on hostile workbooks: files of at most
# 1 MiB that name far more than they hold (cells repeated past any table,
# one large text repeated or named by many cells, 3 GiB of shared strings
# packed small, a part at its bound, styles by the hundred thousand, one
# long attribute, elements nested without end), as tests/table_workbooks.py makes them. Each is run five
# times; the median time and the largest peak resident size are printed.
#
#   bench/table-workbooks.sh BUILD_DIR
#
# BUILD_DIR holds pado-table and pado-mkgame; nothing is built here. Needs
# GNU time (the package time) and python3.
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
for tool in /usr/bin/time python3; do
    command -v "$tool" >/dev/null || {
        echo "missing $tool" >&2
        exit 2
    }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/pado-mkgame" "$work" first
cd "$work"
"$table" export names.nam >export.csv

cases=(
    "repeatcell|one cell repeated in 1,048,576 rows of 16,384 columns (.ods)"
    "repeatfill|640,000 cells of one number, repeated rows and columns (.ods)"
    "repeatbig|an 8 MiB cell repeated in 60 rows of 10 columns (.ods)"
    "manyspaces|a cell of 4,000,000,000 spaces by <text:s> (.ods)"
    "sharedbig|one 8 MiB shared string named by 100 cells"
    "sharedmany|one shared string named by 400,000 cells"
    "sharedhuge|200 different 15 MiB shared strings (bzip2)"
    "sharedempty|1,000,000 empty shared strings, the last one named"
    "bigpart|the table, its sheet part padded to 16 MiB, dry run"
    "bomb|a workbook part of 100 MiB"
    "manystyles|180,000 number formats and cell styles"
    "bigattribute|a cell's type 16 MiB long"
    "deepnesting|3,000,000 nested elements"
)
printf '%-66s %9s %8s %9s\n' case "file B" "median s" "peak KB"
for entry in "${cases[@]}"; do
    kind=${entry%%|*}
    name=${entry#*|}
    python3 "$source/tests/table_workbooks.py" "$kind" "$kind.book" export.csv
    size=$(stat -c %s "$kind.book")
    if [ "$size" -gt 1048576 ]; then
        echo "$kind.book is $size bytes, more than the 1 MiB pado-table reads" >&2
        exit 1
    fi
    times=()
    peak=0
    for _ in 1 2 3 4 5; do
        /usr/bin/time -o measure -f '%e %M' "$table" import --dry-run names.nam "$kind.book" \
            >/dev/null 2>&1 || true
        # A failing command gets a line of its own before the figures.
        read -r seconds kb < <(tail -n 1 measure)
        times+=("$seconds")
        [ "$kb" -gt "$peak" ] && peak=$kb
    done
    median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 3p)
    printf '%-66s %9s %8s %9s\n' "$name" "$size" "$median" "$peak"
done
