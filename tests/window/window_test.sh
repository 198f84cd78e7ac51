#!/bin/bash
# The real program in a real window: start pado on a generated game under
# Xvfb, click through an edit with xdotool, save and leave; then check the
# exit, the files, and the window's picture against the scripted run of the
# same presses.
#
#   window_test.sh PADO PADO_HEADLESS PADO_MKGAME
set -euo pipefail
pado=$1
headless=$2
mkgame=$3

work=$(mktemp -d)
xvfb=
app=
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Presses in mouse units: team row 5, the tall "+", a grid cell, the Q box of
# seat 2, the small "+".
presses=("100 49" "330 50" "400 30" "450 192" "570 188")
save="630 3"
leave="630 195"

"$mkgame" "$work/real" first
"$mkgame" "$work/scripted" first

# The scripted run of the same presses, for the expected files and screen.
script=$work/script
for press in "${presses[@]}" "$save" "$leave"; do
    printf 'press %s\nrelease\nwait 600\n' "$press" >>"$script"
done
(cd "$work/scripted" && "$headless" --script "$script" --screen "$work/expected.png" -- names.nam \
    >"$work/expected.out")

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")

cd "$work/real"
"$pado" names.nam >"$work/real.out" 2>"$work/real.err" &
app=$!
window=$(timeout 10 xdotool search --sync --name '^PADO$' | head -n 1) || fail "no window"
sleep 0.5
read -r width height < <(xdotool getwindowgeometry --shell "$window" |
    awk -F= '/WIDTH/{w=$2} /HEIGHT/{h=$2} END{print w, h}')

# Window pixel whose mapping gives exactly these mouse units (the window
# holds the whole 4:3 screen without bars at its default size).
click() {
    local x y
    read -r x y <<<"$1"
    local wx=$(( (x * width + 639) / 640 ))
    local wy=$(( (y * height + 199) / 200 ))
    xdotool mousemove --window "$window" "$wx" "$wy" click 1
    sleep 0.6
}

[ $((width * 3)) -eq $((height * 4)) ] || fail "window ${width}x${height} is not 4:3"
for press in "${presses[@]}"; do click "$press"; done

# The window's picture, scaled back to 320 x 200 by sampling pixel centres.
import -window "$window" "$work/window.png"
convert "$work/window.png" -filter point -resize '320x200!' "$work/window-small.png"
convert "$work/expected.png" -type TrueColor "$work/expected-rgb.png"
# PADO_WINDOW_SHOTS=DIR keeps the pictures for a person to look at.
[ -n "${PADO_WINDOW_SHOTS:-}" ] && cp "$work/window.png" "$work/expected.png" "$PADO_WINDOW_SHOTS/"
differing=$(compare -metric AE -fuzz 3% "$work/window-small.png" "$work/expected-rgb.png" null: 2>&1 || true)
[ "$differing" = 0 ] || fail "window differs from the scripted screen in $differing pixels"

click "$save"
click "$leave"
status=0
wait "$app" || status=$?
app=
[ "$status" = 0 ] || fail "exit status $status"
grep -q '^PADO v1.3$' "$work/real.out" || fail "no banner"
cmp "$work/real/pado.dta" "$work/scripted/pado.dta" || fail "pado.dta differs"
cmp "$work/real/gp.exe" "$work/scripted/gp.exe" || fail "gp.exe differs"
[ "$(stat -c %s "$work/real/pado.dta")" = 2360 ] || fail "pado.dta is not 2360 bytes"
cmp -s "$work/real/gp.exe" <("$mkgame" "$work/fresh" first && cat "$work/fresh/gp.exe") &&
    fail "gp.exe was not written"
echo "window test passed"
