#!/bin/bash
# pado.exe, the desktop program, as Explorer starts it, under Wine, Xvfb and
# a window manager, always from a working directory that holds no game:
# - without an argument it shows the file dialog; cancelled, pado ends with
#   status 0;
# - a name file chosen in a directory without gp.exe brings a message box,
#   then the dialog again;
# - a name file chosen in a game's directory opens that game;
# - a name file dropped on it (its full path as the argument) opens the game
#   in the name file's directory;
# - a dropped name file whose directory holds no gp.exe gets the dialog
#   path's message box, then the dialog;
# - the game's own gp.exe, dropped or chosen as the name file, gets a box
#   and the dialog again;
# - closing the window after an edit asks whether to save, with the buttons
#   "Save", "Don't save" and "Cancel" in this order from the left and "Save"
#   the default, as Windows programs ask it; Escape keeps editing and writes
#   nothing, and Return, once the window is closed again, saves and ends.
# Every game here has a damaged pado.dta, whose prompt comes in a message box
# too. The games opened take the presses of the console window test, and
# their files must be those of the scripted run.
#
#   desktop_test.sh WINE PADO_EXE PADO_HEADLESS PADO_MKGAME PADO_BOXCONTROLS
# WINE is the wine loader, with WINEPREFIX set up by the caller and no Wine
# session running yet. PADO_HEADLESS and PADO_MKGAME are the Linux tools;
# PADO_BOXCONTROLS is pado-boxcontrols.exe, which reads a box's buttons and
# texts, drawn by Wine into the box's one X window, back from Windows.
# With PADO_SCREENSHOTS naming a directory, the dialog and the message boxes
# are saved there as windows-*.png.
set -euo pipefail
wine=$1
exe=$(readlink -f "$2")
headless=$(readlink -f "$3")
mkgame=$(readlink -f "$4")
boxcontrols=$(readlink -f "$5")

work=$(mktemp -d)
. "$(dirname "$0")/../x11/windowtest.sh"

dialogtitle="Choose the name file in your game's directory"
presses=("100 49" "330 50")
save="630 3"
leave="630 195"

# A Unix path as Wine's drive Z: spells it.
winpath() {
    local path=$1
    echo "Z:${path//\//\\}"
}

# The id of a window titled exactly $1, empty when there is none. xdotool
# matches names ignoring case, and the editor's own window is "PADO".
titled() {
    local id
    for id in $(xdotool search --name "^$1\$" 2>/dev/null); do
        if [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$1" ]; then
            echo "$id"
            return 0
        fi
    done
}

# Waits up to $2 seconds for a window titled $1; sets shown to its id.
waittitled() {
    for _ in $(seq $(($2 * 5))); do
        shown=$(titled "$1")
        [ -n "$shown" ] && return 0
        sleep 0.2
    done
    fail "no window titled \"$1\""
}

# Waits until window $1 is gone.
waitgone() {
    for _ in $(seq 100); do
        xdotool getwindowname "$1" >/dev/null 2>&1 || return 0
        sleep 0.2
    done
    fail "the window \"$(xdotool getwindowname "$1")\" stayed"
}

# Types keys into window $1 (xdotool's key arguments, or text with -t).
typeinto() {
    local id=$1
    shift
    xdotool windowactivate --sync "$id" >/dev/null 2>&1 || true
    sleep 0.3
    if [ "$1" = -t ]; then
        xdotool type --delay 20 "$2"
    else
        xdotool key "$@"
    fi
}

# The whole screen, when screenshots are asked for.
screenshot() {
    if [ -n "${PADO_SCREENSHOTS:-}" ]; then
        mkdir -p "$PADO_SCREENSHOTS"
        import -window root "$PADO_SCREENSHOTS/$1"
    fi
}

# Starts pado.exe in a directory without a game, with the arguments given.
startpado() {
    (cd "$work/elsewhere" && exec "$wine" "$exe" "$@") >"$work/real.out" 2>"$work/real.err" &
    app=$!
}

# Waits for pado to end with status $1.
checkstatus() {
    timeout 30 tail --pid="$app" -f /dev/null || fail "still running"
    reapapp
    [ "$appstatus" = "$1" ] || fail "exit status $appstatus, not $1"
}

# The box about the damaged pado.dta is answered; then the editor's window
# takes the presses.
opengame() {
    waittitled pado 60
    typeinto "$shown" Return
    waitgone "$shown"
    findwindow 60
    settle "$work/start.png"
    for press in "${presses[@]}"; do click "$press"; done
}

# The game opened and edited, then W and X; the files must be the scripted
# run's.
editgame() {
    opengame
    clicksave "$save"
    click "$leave"
    checkfiles
    grep -q '^PADO.DTA corrupt, proceeding with defaults from GP.EXE.$' "$work/real.out" ||
        fail "no message about the damaged pado.dta"
}

# Closes the editor's window as its title bar's close button does (openbox's
# Alt+F4 asks the window to close) and waits for the box that pado shows
# then; sets shown to its id. Only a close that brought no box in a long
# while is asked again: a second one that came with the box would close the
# box.
closewindow() {
    for _ in 1 2 3; do
        typeinto "$window" alt+F4
        for _ in $(seq 50); do
            shown=$(titled pado)
            [ -n "$shown" ] && return 0
            kill -0 "$app" 2>/dev/null || fail "pado ended when its window was closed"
            sleep 0.2
        done
    done
    fail "no question when the edited window was closed"
}

# The controls of the box titled "pado" as pado-boxcontrols lists them, once
# its three buttons show; sets controls.
readbox() {
    for _ in $(seq 50); do
        controls=$("$wine" "$boxcontrols" pado 2>/dev/null) || true
        [ "$(awk -F '\t' '$1 == "Button"' <<<"$controls" | wc -l)" = 3 ] && return 0
        sleep 0.2
    done
    fail "the box's buttons could not be read: $controls"
}

# The question before closing, read back from Windows: its buttons from the
# left, the default among them, and its text.
closequestion() {
    local buttons default text question lost
    readbox
    buttons=$(awk -F '\t' '$1 == "Button" { printf "%s%s", sep, $5; sep = "|" }' <<<"$controls")
    [ "$buttons" = "Save|Don't save|Cancel" ] || fail "the buttons from the left: $buttons"
    default=$(awk -F '\t' '$1 == "Button" && $4 ~ /default/ { print $5 }' <<<"$controls")
    [ "$default" = Save ] || fail "the default button: $default"
    # The two lines, a blank one between them, in one text.
    text=$(awk -F '\t' '$1 == "Static" && $5 != "" { print $5 }' <<<"$controls")
    question="Save the changed team table to gp.exe and pado.dta?"
    lost="Your changes will be lost if you don't save them."
    [ "$text" = "$question\\n\\n$lost" ] || fail "the question's text: $text"
}

# A fresh game in $work/real, with a damaged pado.dta.
newgame() {
    rm -rf "$work/real"
    "$mkgame" "$work/real" first
    printf 'damaged' >"$work/real/pado.dta"
}

for game in scripted start; do
    "$mkgame" "$work/$game" first
    printf 'damaged' >"$work/$game/pado.dta"
done
"$mkgame" "$work/nogame" first
rm "$work/nogame/gp.exe"
mkdir "$work/elsewhere"

startscreen 'key\n'
echo key >"$work/script"
settlescript >>"$work/script"
clickscript "${presses[@]}" "$save" "$leave" >>"$work/script"
(cd "$work/scripted" && "$headless" --script "$work/script" -- names.nam >/dev/null)

startxvfb
openbox --sm-disable >/dev/null 2>&1 &
for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || fail "openbox did not start"

startpado
waittitled "$dialogtitle" 60
sleep 1
screenshot windows-dialog.png
typeinto "$shown" Escape
checkstatus 0
[ ! -s "$work/real.out" ] || fail "a cancelled dialog printed $(cat "$work/real.out")"
echo "ok: no argument, the dialog cancelled"

startpado
waittitled "$dialogtitle" 60
typeinto "$shown" -t "$(winpath "$work/nogame/names.nam")"
typeinto "$shown" Return
waittitled pado 30
sleep 1
screenshot windows-nogame-box.png
typeinto "$shown" Return
waitgone "$shown"
waittitled "$dialogtitle" 30
typeinto "$shown" Escape
checkstatus 0
echo "ok: the dialog, a directory without gp.exe, the dialog again"

newgame
startpado
waittitled "$dialogtitle" 60
typeinto "$shown" -t "$(winpath "$work/real/names.nam")"
typeinto "$shown" Return
editgame
echo "ok: the dialog opens the chosen game"

newgame
startpado "$(winpath "$work/real/names.nam")"
editgame
echo "ok: a dropped name file opens the game in its directory"

newgame
startpado "$(winpath "$work/real/names.nam")"
opengame
cp -r "$work/real" "$work/edited"
closewindow
closequestion
sleep 1
screenshot windows-close.png
typeinto "$shown" Escape
waitgone "$shown"
sleep 1
kill -0 "$app" 2>/dev/null || fail "Escape in the question ended pado"
[ "$(xdotool getwindowname "$window")" = "PADO *" ] ||
    fail "the edit is gone after Escape: $(xdotool getwindowname "$window")"
diff -r "$work/edited" "$work/real" >&2 || fail "Escape in the question wrote the files"
closewindow
closequestion
typeinto "$shown" Return
checkfiles
echo "ok: closing after an edit asks; Escape keeps editing, Return saves"

startpado "$(winpath "$work/nogame/names.nam")"
waittitled pado 60
sleep 1
screenshot windows-messagebox.png
typeinto "$shown" Return
waitgone "$shown"
waittitled "$dialogtitle" 30
typeinto "$shown" Escape
checkstatus 0
[ ! -s "$work/real.out" ] || fail "output: $(cat "$work/real.out")"
echo "ok: a dropped name file without a game beside it: the box, then the dialog"

newgame
cp "$work/real/pado.dta" "$work/pado.dta.before"
startpado "$(winpath "$work/real/gp.exe")"
waittitled pado 60
sleep 1
screenshot windows-ownfile-box.png
typeinto "$shown" Return
waitgone "$shown"
waittitled "$dialogtitle" 30
typeinto "$shown" -t "$(winpath "$work/real/GP.EXE")"
typeinto "$shown" Return
waittitled pado 30
typeinto "$shown" Return
waitgone "$shown"
waittitled "$dialogtitle" 30
typeinto "$shown" Escape
checkstatus 0
[ ! -s "$work/real.out" ] || fail "output: $(cat "$work/real.out")"
cmp -s "$work/real/pado.dta" "$work/pado.dta.before" || fail "pado.dta was written"
echo "ok: the game's own gp.exe, dropped and chosen, is refused"
echo "Windows desktop test passed"
