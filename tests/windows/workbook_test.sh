#!/bin/bash
# pado-table.exe's workbooks and spreadsheet files under Wine, held to the
# Linux pado-table:
# - export --xlsx, run in a game directory that takes no new file, to a file
#   and to standard output: workbooks that the Linux pado-table imports as
#   the unchanged table, and whose cells openpyxl reads as those of the Linux
#   workbook; nothing is left in the game's directory, the output's or the
#   temporary folder;
# - the same with Windows' temporary folder under a directory "Łódź", whose
#   name the ANSI code page cannot hold;
# - an .xlsx and an .ods with one changed cell import as on Linux: the same
#   output and status, and the same gp.exe, gp.bak and pado.dta to the byte;
# - an archive that unpacks to 100 MiB and a truncated one are refused with
#   the Linux message and status, and write nothing.
#
#   workbook_test.sh WINE PADO_TABLE_EXE PADO_TABLE PADO_MKGAME
# WINE is the wine loader, with WINEPREFIX set up by the caller; PADO_TABLE
# and PADO_MKGAME are the Linux tools. Its temporary folder is set in the
# prefix's registry for the test and put back afterwards.
set -euo pipefail
wine=$1
tableexe=$(readlink -f "$2")
table=$(readlink -f "$3")
mkgame=$(readlink -f "$4")
sheets=$(readlink -f "$(dirname "$0")/../table_workbooks.py")

# Wine takes Unix file names and arguments in the locale's character set.
export LC_ALL=C.UTF-8
work=$(mktemp -d)
oldtemp=
cleanup() {
    chattr -R -i "$work" 2>/dev/null || true
    if [ -n "$oldtemp" ]; then
        settemp "$oldtemp"
    fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
winpath() {
    local path=$1
    echo "Z:${path//\//\\}"
}
# Windows' temporary folder, TMP and TEMP, as the user's environment in the
# registry gives them to every program Wine starts.
settemp() {
    local name
    for name in TEMP TMP; do
        "$wine" reg add 'HKCU\Environment' /v "$name" /t REG_SZ /d "$1" /f >/dev/null 2>&1 ||
            fail "cannot set $name in Wine's registry"
    done
}
oldtemp=$("$wine" reg query 'HKCU\Environment' /v TEMP 2>/dev/null |
    sed -n 's/^ *TEMP *REG_[A-Z_]*SZ *//p' | tr -d '\r')
[ -n "$oldtemp" ] || fail "no TEMP in Wine's registry"

# The cells of a workbook's first sheet as openpyxl reads them, one line a row.
cells() {
    /usr/bin/python3 -c 'import sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print(sheet.title)
for row in sheet.iter_rows(values_only=True):
    print(row)' "$1"
}
haveopenpyxl=yes
/usr/bin/python3 -c 'import openpyxl' 2>/dev/null || haveopenpyxl=

"$mkgame" "$work/linux" first
(cd "$work/linux" && "$table" export -o linux.xlsx names.nam && "$table" export names.nam) \
    >"$work/table.csv" || fail "the Linux export"
(cd "$work/linux" && "$table" import --dry-run names.nam linux.xlsx) >"$work/unchanged.out" ||
    fail "the Linux import of its own workbook"
mv "$work/linux/linux.xlsx" "$work/"

# A workbook from pado-table.exe: the Linux pado-table takes it as the same
# table, and openpyxl reads the cells of the Linux workbook.
checkworkbook() {
    local workbook=$1 game=$work/check
    rm -rf "$game"
    "$mkgame" "$game" first
    cp "$workbook" "$game/wine.xlsx"
    (cd "$game" && "$table" import --dry-run names.nam wine.xlsx) >"$work/check.out" 2>&1 ||
        fail "the Linux pado-table refuses $workbook: $(cat "$work/check.out")"
    cmp -s "$work/check.out" "$work/unchanged.out" ||
        fail "the Linux pado-table reads $workbook as another table: $(cat "$work/check.out")"
    if [ -n "$haveopenpyxl" ]; then
        [ "$(cells "$workbook")" = "$(cells "$work/linux.xlsx")" ] ||
            fail "openpyxl reads other cells in $workbook"
    fi
}

# The export, from a game directory that takes no new file (immutable, which
# holds for root too, where the file system allows it), and the temporary
# folder and the output's directory each left as they were.
exportfrom() {
    local temp=$1 game=$work/game out=$work/out
    rm -rf "$game" "$out"
    "$mkgame" "$game" first
    mkdir -p "$out" "$temp"
    settemp "$(winpath "$temp")"
    local immutable=
    chattr +i "$game" 2>/dev/null && immutable=yes
    (cd "$game" && "$wine" "$tableexe" export -o "$(winpath "$out/season.xlsx")" names.nam) ||
        fail "pado-table.exe export -o season.xlsx: status $?"
    (cd "$game" && "$wine" "$tableexe" export --xlsx names.nam) >"$work/piped.xlsx" ||
        fail "pado-table.exe export --xlsx: status $?"
    chattr -i "$game" 2>/dev/null || true
    [ "$(ls -A "$out")" = season.xlsx ] || fail "the output's directory holds $(ls -A "$out")"
    [ -z "$(ls -A "$temp")" ] || fail "left in the temporary folder: $(ls -A "$temp")"
    [ "$(ls -A "$game")" = "$(printf 'gp.exe\nnames.nam')" ] ||
        fail "the game's directory holds $(ls -A "$game")"
    checkworkbook "$out/season.xlsx"
    checkworkbook "$work/piped.xlsx"
    if [ -n "$immutable" ]; then
        echo "ok: export --xlsx in a directory that takes no new file, temporary folder $temp"
    else
        echo "ok: export --xlsx, temporary folder $temp (the game's directory could not be made" \
            "immutable here)"
    fi
}
exportfrom "$work/temp"
exportfrom "$work/Łódź/temp"
settemp "$oldtemp"
oldtemp=
if [ -z "$haveopenpyxl" ]; then
    echo "(openpyxl is not installed: the workbooks' cells were not compared)"
fi

# The same file imported by both programs, in two copies of the same game;
# the status, the same for both, in "status".
importboth() {
    local file=$1
    shift
    rm -rf "$work/a" "$work/b"
    "$mkgame" "$work/a" first
    "$mkgame" "$work/b" first
    cp "$work/$file" "$work/a/" && cp "$work/$file" "$work/b/"
    local linux=0 windows=0
    (cd "$work/a" && "$table" import "$@" names.nam "$file") >"$work/a.out" 2>"$work/a.err" ||
        linux=$?
    (cd "$work/b" && "$wine" "$tableexe" import "$@" names.nam "$file") >"$work/b.out" \
        2>"$work/b.err" || windows=$?
    [ "$windows" = "$linux" ] || fail "$file: status $windows, on Linux $linux: $(cat "$work/b.err")"
    cmp -s "$work/a.out" "$work/b.out" || fail "$file: other output: $(cat "$work/b.out")"
    cmp -s "$work/a.err" "$work/b.err" || fail "$file: other messages: $(cat "$work/b.err")"
    [ "$(ls "$work/a")" = "$(ls "$work/b")" ] || fail "$file: other files: $(ls "$work/b")"
    local name
    for name in $(ls "$work/a"); do
        cmp -s "$work/a/$name" "$work/b/$name" || fail "$file: $name differs from Linux's"
    done
    status=$linux
}

# Team 1's performance, 777, as the one changed cell.
sed '2s/^1,\([^,]*\),[0-9]*,/1,\1,777,/' "$work/table.csv" >"$work/edited.csv"
cmp -s "$work/edited.csv" "$work/table.csv" && fail "no cell was changed"
for kind in sheet ods; do
    file=edited.$kind
    [ "$kind" = sheet ] && file=edited.xlsx
    /usr/bin/python3 "$sheets" "$kind" "$work/$file" "$work/edited.csv"
    importboth "$file" --dry-run
    [ "$status" = 0 ] || fail "$file: the dry run failed: $(cat "$work/b.err")"
    grep -q ' -> 777$' "$work/b.out" || fail "$file: the dry run shows no change to 777"
    importboth "$file"
    [ "$status" = 0 ] || fail "$file: the import failed: $(cat "$work/b.err")"
    [ -f "$work/b/pado.dta" ] || fail "$file: the import saved nothing"
    echo "ok: $file imports as on Linux"
done

for kind in bomb truncated; do
    /usr/bin/python3 "$sheets" "$kind" "$work/bad.xlsx" "$work/edited.csv"
    importboth bad.xlsx
    [ "$status" = 10 ] || fail "$kind: status $status, not 10"
    [ ! -f "$work/b/pado.dta" ] || fail "$kind: the refused import saved"
    echo "ok: $kind refused as on Linux: $(cat "$work/b.err")"
done
echo "Windows workbook test passed"
