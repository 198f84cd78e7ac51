# What the real-window tests share, sourced by bash: a private Xvfb, the
# editor's window, presses in mouse units and the window's picture at
# 320 x 200. The sourcing script sets "work" (a scratch directory) first, and
# "app" to the editor's process id once it runs, with its standard output and
# error in $work/real.out and $work/real.err.
#
# When a test fails, everything a person needs to see why is printed: the
# editor's output and exit status and the last screenshot's path; the work
# directory is then kept for a look at the files.

# Every process the test starts carries this in its environment, also those
# that leave its process tree (a D-Bus daemon that forks away, the desktop
# portal's services that the daemon starts), so all of them can be found
# and ended however the test ends.
export PADO_TEST_RUN=$work

# Ends every process of this test but the caller, and unmounts what they
# mounted under the work directory (the document portal's FUSE file system).
reaptest() {
    local pid mount
    for pid in $(grep -lzx "PADO_TEST_RUN=$work" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3); do
        [ "$pid" = "$$" ] || [ "$pid" = "${BASHPID:-$$}" ] || kill -KILL "$pid" 2>/dev/null || true
    done
    awk -v work="$work/" 'index($2 "/", work) == 1 { print $2 }' /proc/mounts | sort -r |
        while read -r mount; do
            fusermount3 -u -z "$mount" 2>/dev/null || fusermount -u -z "$mount" 2>/dev/null ||
                umount -l "$mount" 2>/dev/null || true
        done
}

# A watcher in a session of its own, so that neither a kill of the test's
# process nor one of its group reaches it: once the test's shell is gone,
# however it went (ctest's timeout kills it without a word), it ends what
# the test left running. The work directory stays for a look.
setsid -f bash -c "$(declare -f reaptest)"'
    work=$1
    while kill -0 "$2" 2>/dev/null; do sleep 1; done
    reaptest' watcher "$work" "$$" </dev/null >/dev/null 2>&1

xvfb=
app=
# How many times longer than on a plain build each wait may take before it
# fails: a sanitizer's build is several times slower. A wait still ends as
# soon as what it waits for shows.
patience=${PADO_TEST_PATIENCE:-1}
# What a desktop start remembers stays in the test's own directory; the
# machine's is never read or written.
export XDG_STATE_HOME=$work/state
# The screen of Xvfb; a test may set it smaller before startxvfb.
xvfbscreen=${xvfbscreen:-1280x1024x24}
# Other processes of the test's own, ended with it.
helpers=()
appstatus="not started"

# The editor's status once it has ended, else "still running".
reapapp() {
    [ -n "$app" ] || return 0
    if kill -0 "$app" 2>/dev/null; then
        appstatus="still running"
    else
        local status=0
        wait "$app" || status=$?
        appstatus=$status
        app=
    fi
}

cleanup() {
    local status=$?
    reapapp
    if [ "$status" != 0 ] && [ "$status" != 77 ]; then
        # The whole screen as the failure left it: a dialog or box in the way
        # shows there, not in the window's own picture.
        [ -n "$xvfb" ] && import -window root "$work/failure.png" 2>/dev/null || true
        {
            echo "---- the editor's exit status: $appstatus"
            echo "---- its standard output ($work/real.out):"
            cat "$work/real.out" 2>/dev/null || true
            echo "---- its standard error ($work/real.err):"
            cat "$work/real.err" 2>/dev/null || true
            if [ -f "$work/window.png" ]; then
                echo "---- last screenshot: $work/window.png"
            else
                echo "---- no screenshot was taken"
            fi
            [ -f "$work/failure.png" ] && echo "---- the screen at the failure: $work/failure.png"
            if [ -s "$work/xvfb.log" ]; then
                echo "---- Xvfb's messages ($work/xvfb.log):"
                cat "$work/xvfb.log"
            fi
            echo "---- work directory kept: $work"
        } >&2
    fi
    [ -n "$app" ] && kill "$app" 2>/dev/null || true
    [ ${#helpers[@]} -gt 0 ] && kill "${helpers[@]}" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    # What is left: the services a test's own bus started (the desktop
    # portal's), which end with it only eventually, and their mounts.
    reaptest
    # Services a test's own bus started (the desktop portal's) end with it,
    # and may still be leaving files for a moment.
    if [ "$status" = 0 ] || [ "$status" = 77 ]; then
        rm -rf "$work" 2>/dev/null || { sleep 1 && rm -rf "$work"; }
    fi
    return "$status"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Ends a test that this machine cannot run, as ctest's skip.
skip() {
    echo "SKIP: $*" >&2
    exit 77
}

# Starts Xvfb on a free display from :90 upwards, never on a low one that may
# be someone's desktop, and points DISPLAY at it. The tests start their
# servers one at a time (a lock held while a server starts), so two of them
# never race for one number; a server of someone else's that races anyway
# exits at once, and the next number is tried.
startxvfb() {
    local n
    exec 9>/tmp/.pado-xvfb-start.lock
    flock -w 60 9 || true
    for n in $(seq 90 189); do
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
        # The server must not hold the start lock for its whole life. Without
        # -noreset it resets when its last client leaves (the check below),
        # and a client connecting meanwhile (the window manager) is refused.
        Xvfb ":$n" -screen 0 "$xvfbscreen" -nolisten tcp -noreset 2>"$work/xvfb.log" 9>&- &
        xvfb=$!
        for _ in $(seq 100); do
            kill -0 "$xvfb" 2>/dev/null || break
            # The lock file names the server that owns the display: ours, or
            # the one that won the race.
            if [ "$(tr -d ' ' 2>/dev/null <"/tmp/.X$n-lock")" = "$xvfb" ] &&
                DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1; then
                export DISPLAY=":$n"
                exec 9>&-
                return 0
            fi
            sleep 0.1
        done
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
        xvfb=
    done
    exec 9>&-
    fail "no free display from :90 to :189 for Xvfb"
}

# Starts openbox on the display, for what a window manager grants: full
# screen, Alt+F4, the title bar.
startwindowmanager() {
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    # Slow under load: other tests' servers and builds share the machine.
    for _ in $(seq 300); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.1
    done
    fail "openbox did not start: $(cat "$work/openbox.log")"
}

# Waits up to $1 seconds for the editor's window; sets window, width, height.
findwindow() {
    # Searched again and again rather than with --sync: a search that meets a
    # window closing (a dialog's) ends with an X error.
    window=
    local tries=$(($1 * 10 * patience))
    for _ in $(seq "$tries"); do
        window=$(xdotool search --name '^PADO' 2>/dev/null | head -n 1) || true
        [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || fail "no window"
    read -r width height < <(xdotool getwindowgeometry --shell "$window" |
        awk -F= '/WIDTH/{w=$2} /HEIGHT/{h=$2} END{print w, h}')
    [ $((width * 3)) -eq $((height * 4)) ] || fail "window ${width}x${height} is not 4:3"
}

# Whether the window shows the indexed screen image $2 within $1 seconds.
showswithin() {
    local tries=$(($1 * 5 * patience))
    for _ in $(seq "$tries"); do
        [ "$(differingpixels "$2")" = 0 ] && return 0
        sleep 0.2
    done
    return 1
}

# Waits up to $1 seconds until the window shows the indexed screen image $2.
# The editor presents its first frame only once it polls the mouse, so a
# window that shows the start screen takes presses; one still starting would
# forget them when the mouse is reset.
waitforscreen() {
    showswithin "$1" "$2" || fail "the window never showed $2"
}

# The scripted start screen of the game in $work/start, as $work/start.png;
# $1, when given, is the script's text before its short wait (a key press,
# say). The run ends at the script's end with status 99, which is expected.
startscreen() {
    printf '%bwait 10\n' "${1:-}" >"$work/start.script"
    (cd "$work/start" && "$headless" --script "$work/start.script" --screen "$work/start.png" \
        -- names.nam >/dev/null 2>&1) || [ $? = 99 ]
}

# Presses in mouse units that change the screen and change it back: the Q
# box of seat 2, then that of seat 1 (the edit mode at start-up). Scripted
# runs that stand for a real one start with them too (settlescript).
settlepresses=("455 192" "455 184")
settlescript() {
    clickscript "${settlepresses[@]}"
}

# The script lines of a click at each of the mouse units "X Y" given, each
# followed by the pause that click() makes.
clickscript() {
    local press
    for press in "$@"; do printf 'press %s\nrelease\nwait 600\n' "$press"; done
}

# Waits up to $1 seconds until the window no longer shows the indexed screen
# image $2.
waitforchange() {
    changedwithin "$1" "$2" || fail "the window kept showing $2"
}

# As waitforchange, but returns 1 rather than failing.
changedwithin() {
    local tries=$(($1 * 5 * patience))
    for _ in $(seq "$tries"); do
        [ "$(differingpixels "$2")" != 0 ] && return 0
        sleep 0.2
    done
    return 1
}

# Waits until the editor in the window takes presses one by one: it shows the
# start screen $1 (indexed image) at once, but may then spend a while opening
# the sound device, and presses that queue up meanwhile are all seen at once,
# as if within one wait. A press whose effect shows proves the loop runs; the
# second press puts the screen back. A press can also be lost while a dialog
# that has just been answered still covers the window on a busy machine, or
# within the wait that follows the press before it where a slow build (Debug,
# the sanitizers) draws that press late, so each press is repeated until it
# shows (a second press of the same box changes nothing).
settle() {
    waitforscreen 20 "$1"
    local tries
    for tries in 1 2 3 4 5; do
        click "${settlepresses[0]}"
        changedwithin 4 "$1" && break
        [ "$tries" = 5 ] && fail "the window kept showing $1"
    done
    for tries in 1 2 3 4 5; do
        click "${settlepresses[1]}"
        showswithin 4 "$1" && return 0
    done
    fail "the window never showed $1 again"
}

# The window pixel whose mapping gives exactly these mouse units ("X Y"; the
# window holds the whole 4:3 screen without bars at its default size).
windowpoint() {
    local x y
    read -r x y <<<"$1"
    echo "$(((x * width + 639) / 640)) $(((y * height + 199) / 200))"
}

# Moves the pointer to mouse units "X Y" without pressing.
pointat() {
    # shellcheck disable=SC2046
    xdotool mousemove --window "$window" $(windowpoint "$1")
}

# Clicks at mouse units "X Y", then waits out the auto-repeat delay so the
# next click is a press of its own.
click() {
    pointat "$1"
    xdotool click 1
    sleep 0.6
}

# Clicks "W" at mouse units $1 and waits until the title gives the save's
# outcome, then for the pause after a press: a click that comes while pado
# is still saving (slow under Wine on a busy machine) is not taken, just as
# a press during any of its waits.
clicksave() {
    pointat "$1"
    xdotool click 1
    local title
    for _ in $(seq 200); do
        title=$(xdotool getwindowname "$window" 2>/dev/null) || true
        case $title in
        "PADO - saved "* | "PADO - not saved"*)
            sleep 0.6
            return 0
            ;;
        esac
        sleep 0.1
    done
    fail "no outcome of the save in the title: '$title'"
}

# How many pixels of the window, scaled back to 320 x 200 by sampling pixel
# centres, differ from the indexed screen image $1.
differingpixels() {
    import -window "$window" "$work/window.png" 2>/dev/null || return
    convert "$work/window.png" -filter point -resize '320x200!' "$work/window-small.png"
    convert "$1" -type TrueColor "$work/expected-rgb.png"
    compare -metric AE -fuzz 3% "$work/window-small.png" "$work/expected-rgb.png" null: 2>&1 || true
}

# Waits for the editor to end; its status must be 0 and the banner printed.
checkexit() {
    timeout 30 tail --pid="$app" -f /dev/null || fail "still running after X"
    reapapp
    [ "$appstatus" = 0 ] || fail "exit status $appstatus"
    grep -q '^PADO v1.3$' "$work/real.out" || fail "no banner"
}

# The files in $work/real must be those of the scripted run in
# $work/scripted: gp.exe, and pado.dta or its absence.
samefiles() {
    cmp "$work/real/gp.exe" "$work/scripted/gp.exe" || fail "gp.exe differs from the scripted run's"
    if [ -e "$work/scripted/pado.dta" ]; then
        cmp "$work/real/pado.dta" "$work/scripted/pado.dta" || fail "pado.dta differs from the scripted run's"
    else
        [ ! -e "$work/real/pado.dta" ] || fail "pado.dta was written, the scripted run wrote none"
    fi
}

# After the editor ended: its exit, and the files written must be those of the
# scripted run of the same presses, a save among them.
checkfiles() {
    checkexit
    samefiles
    [ "$(stat -c %s "$work/real/pado.dta")" = 2360 ] || fail "pado.dta is not 2360 bytes"
    cmp -s "$work/real/gp.exe" <("$mkgame" "$work/fresh" first && cat "$work/fresh/gp.exe") &&
        fail "gp.exe was not written"
    return 0
}
