#!/bin/bash
# Full screen and the title bar of the real window, under Xvfb with a window
# manager (openbox): F11 and Alt+Enter switch to borderless full screen and
# back, and a press on a team row selects that row in either state, the screen
# centred between black bars in full screen and in a window wider than 4:3.
# Then an edit and a save must show in the window's title.
#
#   fullscreen_test.sh PADO PADO_HEADLESS PADO_MKGAME
set -euo pipefail
pado=$1
headless=$2
mkgame=$3

work=$(mktemp -d)
. "$(dirname "$0")/windowtest.sh"

# Team rows in mouse units, one per state (full screen, window, full screen,
# window). Rows far down the list move most when a press is mapped wrongly.
rows=("100 175" "100 22" "100 157" "100 76")
keys=(F11 alt+Return alt+Return F11)
plus="330 50"
save="630 3"
leave="630 195"

"$mkgame" "$work/real" first
"$mkgame" "$work/scripted" first

# The screen after each row's press, from scripted runs of the presses so far.
script=$work/script
for i in "${!rows[@]}"; do
    clickscript "${rows[$i]}" >>"$script"
    (cd "$work/scripted" && "$headless" --script "$script" --screen "$work/expected$i.png" \
        -- names.nam >/dev/null 2>&1) || true
    [ -s "$work/expected$i.png" ] || fail "no scripted screen for row ${rows[$i]}"
done

startxvfb
desktopwidth=1280
desktopheight=1024
startwindowmanager

cd "$work/real"
"$pado" names.nam >"$work/real.out" 2>"$work/real.err" &
app=$!
findwindow 10
xdotool windowactivate --sync "$window"
sleep 0.5

# Waits until the window is $1 x $2; sets width and height.
waitsize() {
    for _ in $(seq 50); do
        read -r width height < <(xdotool getwindowgeometry --shell "$window" |
            awk -F= '/WIDTH/{w=$2} /HEIGHT/{h=$2} END{print w, h}')
        [ "$width" = "$1" ] && [ "$height" = "$2" ] && return 0
        sleep 0.1
    done
    fail "window is ${width}x${height}, not $1x$2"
}

# The screen's place in the window: the largest 4:3 area, centred.
placement() {
    if [ $((width * 3)) -ge $((height * 4)) ]; then
        sw=$((height * 4 / 3)) sh=$height
    else
        sw=$width sh=$((width * 3 / 4))
    fi
    sl=$(((width - sw) / 2)) st=$(((height - sh) / 2))
}

# Clicks the window pixel whose mapping gives exactly these mouse units.
clickplaced() {
    local x y
    read -r x y <<<"$1"
    placement
    xdotool mousemove --window "$window" $((sl + (x * sw + 639) / 640)) \
        $((st + (y * sh + 199) / 200)) click 1
    sleep 0.6
}

# How many pixels of the screen's place in the window, scaled back to
# 320 x 200, differ from the indexed screen image $1; and fails when the
# window outside that place is not black.
screendiffers() {
    placement
    import -window "$window" "$work/window.png" 2>/dev/null
    local bars
    bars=$(convert "$work/window.png" -fill black -draw "rectangle $sl,$st $((sl + sw - 1)),$((st + sh - 1))" \
        -format '%[fx:maxima.r+maxima.g+maxima.b]' info:)
    [ "$bars" = 0 ] || fail "the bars around the screen are not black in ${width}x${height}"
    convert "$work/window.png" -crop "${sw}x${sh}+${sl}+${st}" +repage -filter point \
        -resize '320x200!' "$work/window-small.png"
    convert "$1" -type TrueColor "$work/expected-rgb.png"
    compare -metric AE -fuzz 3% "$work/window-small.png" "$work/expected-rgb.png" null: 2>&1 || true
}

windowwidth=$width
windowheight=$height
for i in "${!rows[@]}"; do
    xdotool key "${keys[$i]}"
    if [ $((i % 2)) = 0 ]; then
        waitsize "$desktopwidth" "$desktopheight"
    else
        waitsize "$windowwidth" "$windowheight"
    fi
    sleep 0.3
    clickplaced "${rows[$i]}"
    differing=$(screendiffers "$work/expected$i.png")
    [ -n "${PADO_WINDOW_SHOTS:-}" ] && cp "$work/window.png" "$PADO_WINDOW_SHOTS/fullscreen$i.png"
    [ "$differing" = 0 ] ||
        fail "after ${keys[$i]}, row ${rows[$i]}: screen differs from the scripted one in $differing pixels"
done

# A window wider than 4:3: the screen centred between black bars at the
# sides, the presses mapped into it.
xdotool windowsize "$window" 1100 500
waitsize 1100 500
sleep 0.3
clickplaced "${rows[3]}"
differing=$(screendiffers "$work/expected3.png")
[ "$differing" = 0 ] || fail "in a wide window the screen differs from the scripted one in $differing pixels"

# The title bar: plain at start, marked after an edit, the outcome after "W".
title() { xdotool getwindowname "$window"; }
clickplaced "$plus"
[ "$(title)" = "PADO *" ] || fail "title after an edit is '$(title)'"
clickplaced "$save"
title | grep -Eq '^PADO - saved [0-2][0-9]:[0-5][0-9]:[0-5][0-9]$' ||
    fail "title after a save is '$(title)'"
[ -n "${PADO_WINDOW_SHOTS:-}" ] && import -window root "$PADO_WINDOW_SHOTS/saved-title.png"

clickplaced "$leave"
status=0
timeout 30 tail --pid="$app" -f /dev/null || fail "still running after X"
wait "$app" || status=$?
app=
[ "$status" = 0 ] || fail "exit status $status"
echo "full-screen test passed"
