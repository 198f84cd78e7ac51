# What the real-window tests share, sourced by bash: a private Xvfb, the
# editor's window, clicks in mouse units and the window's picture at 320 x 200.
# The sourcing script sets "work" (a scratch directory) first.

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

# Starts Xvfb on a free display and points DISPLAY at it.
startxvfb() {
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
    xvfb=$!
    for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
    export DISPLAY=:$(cat "$work/display")
}

# Waits up to $1 seconds for the editor's window; sets window, width, height.
findwindow() {
    window=$(timeout "$1" xdotool search --sync --name '^PADO$' | head -n 1) || fail "no window"
    read -r width height < <(xdotool getwindowgeometry --shell "$window" |
        awk -F= '/WIDTH/{w=$2} /HEIGHT/{h=$2} END{print w, h}')
    [ $((width * 3)) -eq $((height * 4)) ] || fail "window ${width}x${height} is not 4:3"
}

# Clicks the window pixel whose mapping gives exactly these mouse units ("X Y";
# the window holds the whole 4:3 screen without bars at its default size),
# then waits out the auto-repeat delay so the next click is a press of its own.
click() {
    local x y
    read -r x y <<<"$1"
    local wx=$(((x * width + 639) / 640))
    local wy=$(((y * height + 199) / 200))
    xdotool mousemove --window "$window" "$wx" "$wy" click 1
    sleep 0.6
}

# How many pixels of the window, scaled back to 320 x 200 by sampling pixel
# centres, differ from the indexed screen image $1.
differingpixels() {
    import -window "$window" "$work/window.png" 2>/dev/null || return
    convert "$work/window.png" -filter point -resize '320x200!' "$work/window-small.png"
    convert "$1" -type TrueColor "$work/expected-rgb.png"
    compare -metric AE -fuzz 3% "$work/window-small.png" "$work/expected-rgb.png" null: 2>&1 || true
}

# After the editor ended: its status must be 0 and the banner printed, and
# the files written must be those of the scripted run of the same presses.
checkfiles() {
    local status=0
    timeout 30 tail --pid="$app" -f /dev/null || fail "still running after X"
    wait "$app" || status=$?
    app=
    [ "$status" = 0 ] || fail "exit status $status"
    grep -q '^PADO v1.3$' "$work/real.out" || fail "no banner"
    cmp "$work/real/pado.dta" "$work/scripted/pado.dta" || fail "pado.dta differs"
    cmp "$work/real/gp.exe" "$work/scripted/gp.exe" || fail "gp.exe differs"
    [ "$(stat -c %s "$work/real/pado.dta")" = 2360 ] || fail "pado.dta is not 2360 bytes"
    cmp -s "$work/real/gp.exe" <("$mkgame" "$work/fresh" first && cat "$work/fresh/gp.exe") &&
        fail "gp.exe was not written"
    return 0
}
