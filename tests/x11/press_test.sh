#!/bin/bash
# How the real window reads the mouse, under Xvfb with xdotool, against the
# same timeline in pado-headless (screen and files):
#
#   drag: "Paste" pressed and held while the pointer moves over the palette
#         grid. The held press repeats Paste at the place it was pressed, so
#         the undo copy is the pasted livery and "Undo" afterwards changes
#         nothing; no colour is painted, wherever the pointer goes.
#   wait: a press held on a box of the driver panel, then a release, a press
#         on "W" and a release all within one auto-repeat wait, and the same
#         with a press on the palette grid. The loop never sees those
#         presses: nothing is saved and nothing is painted.
#   keys: the keys typed one by one (the X names of those of pado-headless's
#         script), then Plus held: it repeats as a press held on the tall
#         "+" does. Then ten quick taps of Down and a click on the tall "+"
#         in one burst: the window must show their outcome (team 11, a step
#         up) well before ten auto-repeat pauses (3.2 s) could pass, the
#         click being neither lost nor run before the keys. The edits are
#         saved with "W".
#
#   press_test.sh CASE PADO PADO_HEADLESS PADO_MKGAME
set -euo pipefail
case=$1
pado=$(readlink -f "$2")
headless=$(readlink -f "$3")
mkgame=$(readlink -f "$4")

work=$(mktemp -d)
. "$(dirname "$0")/windowtest.sh"

paste="300 126"
undo="300 156"
save="630 3"
grid="450 50"
leave="630 195"

# The real presses, and the scripted timeline that matches them.
settlescript >"$work/script"
case $case in
drag)
    printf 'press %s\nwait 1000\nrelease\nwait 600\n' "$paste" >>"$work/script"
    clickscript "$undo" >>"$work/script"
    real() {
        pointat "$paste"
        xdotool mousedown 1
        # Onto the grid well before the second pass, 320 ms after the first,
        # and across it.
        sleep 0.1
        for point in "400 90" "450 50" "500 30" "560 60"; do
            pointat "$point"
            sleep 0.15
        done
        sleep 0.3
        xdotool mouseup 1
        sleep 0.6
        click "$undo"
    }
    ;;
wait)
    # A box of the driver panel is held for 250 ms, inside the first wait
    # after its pass (320 ms); the next three events come within a
    # millisecond or two of each other, far less than the rest of the wait.
    # One xdotool run sends them all, so no process start falls between
    # them. On a busy machine the editor may take up to the hold itself to
    # see the first press: queued presses are taken as the last of them. A
    # fixed hold, not one until a screenshot shows the box chosen: that took
    # seconds on a busy machine, and the waits of a held press shrink.
    held=("455 192" "455 184")
    targets=("$save" "$grid")
    for i in 0 1; do
        printf 'press %s\nwait 250\nrelease\npress %s\nrelease\nwait 600\n' "${held[i]}" \
            "${targets[i]}" >>"$work/script"
    done
    real() {
        local i
        for i in 0 1; do
            pointat "${held[i]}"
            # shellcheck disable=SC2046
            xdotool mousedown 1 sleep 0.25 mouseup 1 \
                mousemove --window "$window" $(windowpoint "${targets[i]}") mousedown 1 mouseup 1
            sleep 0.6
        done
    }
    ;;
keys)
    typed=(Down Down equal minus Right shift+Right shift+Down Tab Prior Next shift+Tab Prior
        ctrl+c Up ctrl+v shift+Left ctrl+z Left)
    scripted=(Down Down = - Right Shift+Right Shift+Down Tab "Page Up" "Page Down" Shift+Tab
        "Page Up" Ctrl+C Up Ctrl+V Shift+Left Ctrl+Z Left)
    for name in "${scripted[@]}"; do printf 'keypress %s\nwait 600\n' "$name" >>"$work/script"; done
    # Held past the fourth pass (960 ms) and well before the fifth (1120 ms).
    printf 'press 330 50\nwait 1040\nrelease\nwait 600\n' >>"$work/script"
    for _ in $(seq 10); do printf 'keypress Down\nwait 20\n' >>"$work/script"; done
    printf 'press 330 50\nrelease\nwait 600\n' >>"$work/script"
    cp "$work/script" "$work/burst.script"
    clickscript "$save" >>"$work/script"
    real() {
        local name began shown
        pointat "$grid"
        for name in "${typed[@]}"; do
            xdotool key "$name"
            sleep 0.6
        done
        xdotool keydown equal sleep 1.04 keyup equal
        sleep 0.6
        pointat "330 50"
        began=$(date +%s%N)
        # shellcheck disable=SC2046
        xdotool key --delay 20 $(printf 'Down %.0s' $(seq 10)) click 1
        waitforscreen 10 "$work/burst.png"
        shown=$((($(date +%s%N) - began) / 1000000))
        echo "ten taps and a click shown after $shown ms"
        [ -n "${PADO_WINDOW_SHOTS:-}" ] && cp "$work/window.png" "$PADO_WINDOW_SHOTS/burst.png"
        # Past the click's own auto-repeat pause.
        sleep 0.6
        clicksave "$save"
    }
    ;;
*)
    echo "usage: $0 drag|wait|keys PADO PADO_HEADLESS PADO_MKGAME" >&2
    exit 2
    ;;
esac
clickscript "$leave" >>"$work/script"

for game in real scripted start; do "$mkgame" "$work/$game" first; done
startscreen
if [ -f "$work/burst.script" ]; then
    "$mkgame" "$work/burst" first
    (cd "$work/burst" && "$headless" --script "$work/burst.script" --screen "$work/burst.png" \
        -- names.nam >/dev/null 2>&1) || [ $? = 99 ] || fail "the scripted burst failed"
fi
(cd "$work/scripted" && "$headless" --script "$work/script" --screen "$work/expected.png" \
    -- names.nam >"$work/expected.out" 2>&1) || fail "the scripted run failed: $(cat "$work/expected.out")"

startxvfb
cd "$work/real"
"$pado" names.nam >"$work/real.out" 2>"$work/real.err" &
app=$!
findwindow 10
settle "$work/start.png"
real

differing=$(differingpixels "$work/expected.png")
[ -n "${PADO_WINDOW_SHOTS:-}" ] && cp "$work/window.png" "$work/expected.png" "$PADO_WINDOW_SHOTS/"
[ "$differing" = 0 ] ||
    fail "$case: the window differs from the scripted screen $work/expected.png in $differing pixels"

click "$leave"
checkexit
samefiles
echo "window press test $case passed"
