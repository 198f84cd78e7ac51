#!/bin/bash
# pado.com, the console program, started as Explorer starts it, under Wine
# and Xvfb: "wine start" opens a console window for it alone. Started without a name file, pado
# prints its usage at once and ends; its window must stay until a key is
# pressed in it, and close after.
#
#   console_window_test.sh WINE PADO_COM
# WINE is the wine loader, with WINEPREFIX set up by the caller and no Wine
# session running yet (it starts one on its own display).
set -euo pipefail
wine=$1
exe=$(readlink -f "$2")
windowsexe="Z:${exe//\//\\}"

work=$(mktemp -d)
. "$(dirname "$0")/../x11/windowtest.sh"

# The console window, titled with the program's path; empty when there is none.
consolewindow() {
    xdotool search --name 'pado\.com$' 2>/dev/null | head -n 1 || true
}

startxvfb
mkdir "$work/game"
(cd "$work/game" && "$wine" start "$windowsexe" </dev/null >/dev/null 2>&1)

console=
for _ in $(seq 300); do
    console=$(consolewindow)
    [ -n "$console" ] && break
    sleep 0.2
done
[ -n "$console" ] || fail "no console window"
# The usage is printed as soon as the program runs; without the wait the
# window would be gone by now.
sleep 3
[ -n "$(consolewindow)" ] || fail "the console window closed without a key"
# xdotool's synthetic key is at times refused by the X server (BadWindow)
# though the window is there; it is sent again until the window is gone.
for _ in $(seq 60); do
    xdotool key --window "$console" space >/dev/null 2>&1 || true
    sleep 0.5
    [ -z "$(consolewindow)" ] && break
done
[ -z "$(consolewindow)" ] || fail "the console window stayed after a key"
echo "Windows console window test passed"
