#!/bin/bash
# The real program in a real window: start pado on a generated game under
# Xvfb, click through an edit with xdotool, save and leave; then check the
# exit, the files, and the window's picture against the scripted run of the
# same presses.
#
#   window_test.sh PADO PADO_HEADLESS PADO_MKGAME
set -euo pipefail
pado=$(readlink -f "$1")
headless=$(readlink -f "$2")
mkgame=$(readlink -f "$3")

work=$(mktemp -d)
. "$(dirname "$0")/windowtest.sh"

# Presses in mouse units: team row 5, the tall "+", a grid cell, the Q box of
# seat 2, the small "+".
presses=("100 49" "330 50" "400 30" "450 192" "570 188")
save="630 3"
leave="630 195"

for game in real scripted start; do "$mkgame" "$work/$game" first; done
startscreen

# The scripted run of the same presses, for the expected files and screen.
script=$work/script
settlescript >"$script"
clickscript "${presses[@]}" "$save" "$leave" >>"$script"
(cd "$work/scripted" && "$headless" --script "$script" --screen "$work/expected.png" -- names.nam \
    >"$work/expected.out")

startxvfb

cd "$work/real"
"$pado" names.nam >"$work/real.out" 2>"$work/real.err" &
app=$!
findwindow 10
settle "$work/start.png"
for press in "${presses[@]}"; do click "$press"; done

# The window's picture must be the scripted run's screen.
differing=$(differingpixels "$work/expected.png")
# PADO_WINDOW_SHOTS=DIR keeps the pictures for a person to look at.
[ -n "${PADO_WINDOW_SHOTS:-}" ] && cp "$work/window.png" "$work/expected.png" "$PADO_WINDOW_SHOTS/"
[ "$differing" = 0 ] || fail "window differs from the scripted screen in $differing pixels"

clicksave "$save"
click "$leave"
checkfiles
echo "window test passed"
