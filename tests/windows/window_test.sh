#!/bin/bash
# The Windows program in a real window, under Wine and Xvfb: start it on a
# generated game whose pado.dta is damaged, with input that is not a console,
# so the key wait of start-up must return at once; wait until the window shows
# the start screen, click a team row, the tall "+", "W" and "X" with xdotool;
# then check the exit and the files against the scripted run of the same
# presses.
#
#   window_test.sh PADO PADO_HEADLESS PADO_MKGAME
# PADO runs pado.exe under Wine; PADO_HEADLESS and PADO_MKGAME are the tools
# of the Linux build.
set -euo pipefail
pado=$(readlink -f "$1")
headless=$(readlink -f "$2")
mkgame=$(readlink -f "$3")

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

# Presses in mouse units: team row 5, the tall "+".
presses=("100 49" "330 50")
save="630 3"
leave="630 195"

for game in real scripted start; do
    "$mkgame" "$work/$game" first
    printf 'damaged' >"$work/$game/pado.dta"
done

# The scripted runs: the start screen, and the same presses for the files.
printf 'key\nwait 10\n' >"$work/start.script"
(cd "$work/start" && "$headless" --script "$work/start.script" --screen "$work/start.png" \
    -- names.nam >/dev/null 2>&1) || [ $? = 99 ]
echo key >"$work/script"
for press in "${presses[@]}" "$save" "$leave"; do
    printf 'press %s\nrelease\nwait 600\n' "$press" >>"$work/script"
done
(cd "$work/scripted" && "$headless" --script "$work/script" -- names.nam >/dev/null)
convert "$work/start.png" -type TrueColor "$work/start-rgb.png"

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")

cd "$work/real"
"$pado" names.nam </dev/null >"$work/real.out" 2>"$work/real.err" &
app=$!
window=$(timeout 60 xdotool search --sync --name '^PADO$' | head -n 1) || fail "no window"
read -r width height < <(xdotool getwindowgeometry --shell "$window" |
    awk -F= '/WIDTH/{w=$2} /HEIGHT/{h=$2} END{print w, h}')
[ $((width * 3)) -eq $((height * 4)) ] || fail "window ${width}x${height} is not 4:3"

# The window's picture scaled back to 320 x 200 by sampling pixel centres,
# and how many of its pixels differ from the start screen.
differing() {
    import -window "$window" "$work/window.png" 2>/dev/null || return
    convert "$work/window.png" -filter point -resize '320x200!' "$work/window-small.png"
    compare -metric AE -fuzz 3% "$work/window-small.png" "$work/start-rgb.png" null: 2>&1 || true
}
# The first frame is shown once the program takes presses; a window still
# being set up (a slow 3D or sound driver under Wine) would drop them.
shown=
for _ in $(seq 100); do
    [ "$(differing)" = 0 ] && shown=yes && break
    sleep 0.2
done
[ -n "$shown" ] || fail "the window never showed the start screen"

# Window pixel whose mapping gives exactly these mouse units.
click() {
    local x y
    read -r x y <<<"$1"
    local wx=$(((x * width + 639) / 640))
    local wy=$(((y * height + 199) / 200))
    xdotool mousemove --window "$window" "$wx" "$wy" click 1
    sleep 0.6
}
for press in "${presses[@]}" "$save" "$leave"; do click "$press"; done

status=0
timeout 30 tail --pid="$app" -f /dev/null || fail "still running after X"
wait "$app" || status=$?
app=
[ "$status" = 0 ] || fail "exit status $status"
grep -q '^PADO.DTA corrupt, proceeding with defaults from GP.EXE.$' "$work/real.out" ||
    fail "no message about the damaged pado.dta"
grep -q '^PADO v1.3$' "$work/real.out" || fail "no banner"
cmp "$work/real/pado.dta" "$work/scripted/pado.dta" || fail "pado.dta differs"
cmp "$work/real/gp.exe" "$work/scripted/gp.exe" || fail "gp.exe differs"
[ "$(stat -c %s "$work/real/pado.dta")" = 2360 ] || fail "pado.dta is not 2360 bytes"
cmp -s "$work/real/gp.exe" <("$mkgame" "$work/fresh" first && cat "$work/fresh/gp.exe") &&
    fail "gp.exe was not written"
echo "Windows window test passed"
