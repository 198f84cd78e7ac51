#!/bin/bash
# File names beyond the ANSI code page on Windows, under Wine: a game in a
# directory named "Łódź" with a name file "zespoły.nam", given by its full
# path. pado-table.exe exports the table as the Linux pado-table does;
# pado.com prints a missing name file's path in UTF-8 and opens the name
# file, its names on the screen; pado-table.exe imports a CSV file from
# there.
#
#   unicode_test.sh WINE PADO_COM PADO_TABLE_EXE PADO_TABLE PADO_HEADLESS PADO_MKGAME
# WINE is the wine loader, with WINEPREFIX set up by the caller and no Wine
# session running yet (the window test starts one on its own display);
# PADO_TABLE, PADO_HEADLESS and PADO_MKGAME are the Linux tools.
set -euo pipefail
wine=$1
com=$(readlink -f "$2")
tableexe=$(readlink -f "$3")
table=$(readlink -f "$4")
headless=$(readlink -f "$5")
mkgame=$(readlink -f "$6")

work=$(mktemp -d)
. "$(dirname "$0")/../x11/windowtest.sh"

# Wine takes Unix file names and arguments in the locale's character set.
export LC_ALL=C.UTF-8

winpath() {
    local path=$1
    echo "Z:${path//\//\\}"
}

game=$work/Łódź
"$mkgame" "$game" first
mv "$game/names.nam" "$game/zespoły.nam"
namefile=$(winpath "$game/zespoły.nam")
"$mkgame" "$work/linux" first
"$mkgame" "$work/start" first

# Wine's session takes the display of the first program: the window's.
startxvfb
cd "$game"
"$wine" "$tableexe" export "$namefile" >"$work/wine.csv" || fail "pado-table.exe export: status $?"
(cd "$work/linux" && "$table" export names.nam >"$work/linux.csv")
cmp "$work/wine.csv" "$work/linux.csv" || fail "the export differs from the Linux one"
echo "ok: pado-table.exe export"

status=0
"$wine" "$com" "$(winpath "$game/brak.nam")" >"$work/missing.out" </dev/null || status=$?
[ "$status" = 6 ] || fail "pado.com with a missing name file: status $status, not 6"
[ "$(tail -n 1 "$work/missing.out")" = "Can't open file $(winpath "$game/brak.nam")" ] ||
    fail "the message names another file: $(tail -n 1 "$work/missing.out")"
echo "ok: pado.com names a missing name file"

startscreen
"$wine" "$com" "$namefile" </dev/null >"$work/real.out" 2>"$work/real.err" &
app=$!
findwindow 60
waitforscreen 20 "$work/start.png"
click "630 195"
checkexit
echo "ok: pado.com opens the name file"

# A change to the table in a CSV file beside the game, saved as W saves.
sed '2s/^1,\([^,]*\),[0-9]*,/1,\1,777,/' "$work/wine.csv" >"$game/sezon.csv"
"$wine" "$tableexe" import "$namefile" "$(winpath "$game/sezon.csv")" ||
    fail "pado-table.exe import: status $?"
"$wine" "$tableexe" export "$namefile" >"$work/after.csv"
cmp "$game/sezon.csv" "$work/after.csv" || fail "the import did not save the table"
echo "ok: pado-table.exe import"

echo "Windows file name test passed"
