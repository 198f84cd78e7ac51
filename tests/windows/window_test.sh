#!/bin/bash
# The console program pado.com in a real window, under Wine and Xvfb: start
# it on a generated game whose pado.dta is damaged, with input that is not a
# console, so the key wait of start-up must return at once; wait until the
# window shows the start screen, click a team row, the tall "+", "W" and "X"
# with xdotool; then check the exit and the files against the scripted run of
# the same presses.
#
#   window_test.sh PADO PADO_HEADLESS PADO_MKGAME
# PADO runs pado.com under Wine; PADO_HEADLESS and PADO_MKGAME are the tools
# of the Linux build.
set -euo pipefail
pado=$(readlink -f "$1")
headless=$(readlink -f "$2")
mkgame=$(readlink -f "$3")

work=$(mktemp -d)
. "$(dirname "$0")/../x11/windowtest.sh"

# Presses in mouse units: team row 5, the tall "+".
presses=("100 49" "330 50")
save="630 3"
leave="630 195"

for game in real scripted start; do
    "$mkgame" "$work/$game" first
    printf 'damaged' >"$work/$game/pado.dta"
done

# The scripted runs: the start screen, and the same presses for the files.
startscreen 'key\n'
echo key >"$work/script"
settlescript >>"$work/script"
clickscript "${presses[@]}" "$save" "$leave" >>"$work/script"
(cd "$work/scripted" && "$headless" --script "$work/script" -- names.nam >/dev/null)

startxvfb

cd "$work/real"
"$pado" names.nam </dev/null >"$work/real.out" 2>"$work/real.err" &
app=$!
findwindow 60

# The first frame is shown once the program takes presses; a window still
# being set up (a slow 3D or sound driver under Wine) would drop them, or
# see them all at once.
settle "$work/start.png"

for press in "${presses[@]}"; do click "$press"; done
clicksave "$save"
click "$leave"

checkfiles
grep -q '^PADO.DTA corrupt, proceeding with defaults from GP.EXE.$' "$work/real.out" ||
    fail "no message about the damaged pado.dta"
echo "Windows window test passed"
