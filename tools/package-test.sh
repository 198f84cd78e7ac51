#!/bin/bash
# Checks the Debian package of tools/package.sh as a user meets it: installs
# it with apt-get, checks the desktop's menu entry, icons and metainfo with
# the desktop's validators, runs the installed /usr/bin/pado under Xvfb on a
# generated game, leaves with a click on "X" (exit status 0 and the banner),
# finds the manual page with man, has pado-table write and read a workbook,
# asks GIO and xdg-mime what a name file is and which program opens it, has
# xdg-open open one in pado, and removes the package again, also when a
# check fails.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
installpackages $buildpackages $packagetestpackages

root=$(pwd)
package=$(ls "$root"/build-package/pado_*_*.deb 2>/dev/null | head -n 1) || true
if [ -z "$package" ]; then
    echo "no build-package/pado_*.deb: run tools/package.sh first" >&2
    exit 1
fi
# The sample-game generator of the plain build.
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target pado-mkgame >/dev/null

work=$(mktemp -d)
. tests/x11/windowtest.sh
removepackage() {
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq pado >/dev/null
}
trap 'removepackage; cleanup' EXIT

# Clicks "X" (mouse x 624..639, y 192..199) until the editor $app ends: a
# click that comes while the window is still starting is not taken.
leavewithx() {
    local tries
    for tries in 1 2 3 4 5; do
        click "631 195"
        timeout 4 tail --pid="$app" -f /dev/null && return 0
    done
    fail "still running after X"
}

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$package" >/dev/null
[ "$(command -v pado)" = /usr/bin/pado ] || fail "pado is not /usr/bin/pado after the install"
man -w pado >/dev/null || fail "man finds no page for pado"
man -w pado-table >/dev/null || fail "man finds no page for pado-table"
/usr/bin/pado-table --help >/dev/null || fail "the installed pado-table does not answer --help"
bash tests/install/desktopfiles_test.sh /usr || fail "the desktop files of the package"

build/pado-mkgame "$work/game" first
game=$work/game/names.nam
# The workbooks its metainfo promises: written, and read back as changing
# no team (a first import still writes pado.dta and gp.bak).
metainfo=/usr/share/metainfo/io.github.pado.Pado.metainfo.xml
grep -q '\.xlsx' "$metainfo" && grep -q '\.ods' "$metainfo" ||
    fail "the metainfo tells of no workbooks: $(grep -A3 'pado-table' "$metainfo")"
(cd "$work/game" && /usr/bin/pado-table export -o "$work/season.xlsx" names.nam) ||
    fail "the installed pado-table writes no workbook"
[ "$(head -c 4 "$work/season.xlsx" | od -An -tx1 | tr -d ' ')" = 504b0304 ] ||
    fail "season.xlsx is no workbook"
out=$(cd "$work/game" && /usr/bin/pado-table import --dry-run names.nam "$work/season.xlsx") ||
    fail "the installed pado-table does not read its workbook back: $out"
! grep -q '^team ' <<<"$out" || fail "the workbook read back changes teams: $out"

# What the desktop's programs make of a name file, with none of this
# machine's own settings (a user's choice of program, a desktop's session)
# in the way: GIO's type, which GNOME's file manager and xdg-mime on GNOME
# ask, and xdg-mime's on a desktop of no known kind, which asks
# shared-mime-info's mimetype (that the package recommends); then the
# program that opens the type, from the menu entry's MimeType line.
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION GNOME_DESKTOP_SESSION_ID KDE_FULL_SESSION \
    KDE_SESSION_VERSION XDG_DATA_DIRS XDG_CONFIG_DIRS
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
# A browser that opens nothing, should xdg-open hand the file to one.
export BROWSER=false
type=$(gio info -a standard::content-type "$game" | sed -n 's/^ *standard::content-type: //p')
[ "$type" = application/x-f1gp-names ] || fail "GIO takes $game for '$type'"
for desktop in "" GNOME; do
    type=$(XDG_CURRENT_DESKTOP=$desktop xdg-mime query filetype "$game")
    [ "$type" = application/x-f1gp-names ] ||
        fail "xdg-mime on the desktop '$desktop' takes $game for '$type'"
done
dpkg-query -W -f='${Recommends}' pado | grep -q 'libfile-mimeinfo-perl' ||
    fail "the package does not recommend mimetype's package: $(dpkg-query -W -f='${Recommends}' pado)"
default=$(xdg-mime query default application/x-f1gp-names)
[ "$default" = io.github.pado.Pado.desktop ] || fail "xdg-mime opens a name file with '$default'"

startxvfb
cd "$work/game"
/usr/bin/pado names.nam >"$work/out" 2>"$work/err" &
app=$!
findwindow 10
leavewithx
status=0
wait "$app" || status=$?
app=
cd "$root"
[ "$status" = 0 ] || fail "exit status $status after X"
grep -q '^PADO v1.3$' "$work/out" || fail "no banner"

# xdg-open runs the menu entry's pado --choose on the name file, which opens
# its game at once, and remembers it, without a dialog; xdg-open ends when
# pado does.
xdg-open "$game" >"$work/real.out" 2>"$work/real.err" &
app=$!
findwindow 10
leavewithx
wait "$app" || fail "xdg-open failed: $(cat "$work/real.err")"
app=
grep -qxF "game $game" "$XDG_STATE_HOME/pado/state" ||
    fail "pado opened from xdg-open remembers no $game: $(cat "$XDG_STATE_HOME/pado/state" 2>&1)"

trap cleanup EXIT
removepackage
[ ! -e /usr/bin/pado ] || fail "/usr/bin/pado is still there after the removal"
[ ! -e /usr/share/applications/io.github.pado.Pado.desktop ] ||
    fail "the menu entry is still there after the removal"
echo "package test passed: $(basename "$package") installed with its desktop files, started, left with X, a name file's type and opener named, opened by xdg-open, removed"
