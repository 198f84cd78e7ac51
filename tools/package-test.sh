#!/bin/bash
# Checks the Debian package of tools/package.sh as a user meets it: installs
# it with apt-get, checks the desktop's menu entry, icons and metainfo with
# the desktop's validators, runs the installed /usr/bin/pado under Xvfb on a
# generated game, leaves with a click on "X" (exit status 0 and the banner),
# finds the manual page with man, and removes the package again, also when a
# check fails.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
installpackages $buildpackages xvfb xauth xdotool man-db desktop-file-utils appstream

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
. tests/window/windowtest.sh
removepackage() {
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq pado >/dev/null
}
trap 'removepackage; cleanup' EXIT

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$package" >/dev/null
[ "$(command -v pado)" = /usr/bin/pado ] || fail "pado is not /usr/bin/pado after the install"
man -w pado >/dev/null || fail "man finds no page for pado"
man -w pado-table >/dev/null || fail "man finds no page for pado-table"
/usr/bin/pado-table --help >/dev/null || fail "the installed pado-table does not answer --help"
bash tests/install/desktopfiles_test.sh /usr || fail "the desktop files of the package"

build/pado-mkgame "$work/game" first
startxvfb
cd "$work/game"
/usr/bin/pado names.nam >"$work/out" 2>"$work/err" &
app=$!
findwindow 10
sleep 0.5
# "X": mouse x 624..639, y 192..199.
click "631 195"
status=0
timeout 10 tail --pid="$app" -f /dev/null || fail "still running after X"
wait "$app" || status=$?
app=
cd "$root"
[ "$status" = 0 ] || fail "exit status $status after X"
grep -q '^PADO v1.3$' "$work/out" || fail "no banner"

trap cleanup EXIT
removepackage
[ ! -e /usr/bin/pado ] || fail "/usr/bin/pado is still there after the removal"
[ ! -e /usr/share/applications/io.github.pado.Pado.desktop ] ||
    fail "the menu entry is still there after the removal"
echo "package test passed: $(basename "$package") installed with its desktop files, started, left with X, removed"
