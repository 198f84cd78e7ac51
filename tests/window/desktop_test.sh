#!/bin/bash
# The desktop around the screen, in a real window under Xvfb with a window
# manager (openbox): the desktop start through zenity's file dialog, the
# message boxes of a desktop start, the question before a window with
# unsaved edits closes, and Ctrl+S. One case a run:
#
#   desktop_test.sh CASE PADO PADO_HEADLESS PADO_MKGAME
#
#   choose       a directory without gp.exe gets a box, then the dialog again;
#                the game's name file opens the editor there, which saves
#   cancel       cancelling the dialog ends pado quietly
#   portal       as choose, through the desktop portal's dialog
#                (xdg-desktop-portal-gtk in a D-Bus session of the test's own)
#   portal-cancel  as cancel, through the portal
#   slowportal   a portal that takes twelve seconds to start is waited for,
#                and the file it answers opens the editor
#   unknown      a gp.exe of no known size: the exit message in a box
#   unchanged    closing an unedited window ends pado at once
#   dontsave     after an edit, closing asks; Escape keeps editing, then
#                "Don't save" ends with the files as they were
#   save         after an edit, closing asks; Return saves and ends
#   ctrl-s       Ctrl+S saves as "W" does
#   overwrite    a second editor saved the game meanwhile: "W" asks; Escape
#                writes nothing and the title says why, then "Overwrite"
#                saves this table over the other's
set -euo pipefail
case=$1
pado=$(readlink -f "$2")
headless=$(readlink -f "$3")
mkgame=$(readlink -f "$4")
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
. "$(dirname "$0")/windowtest.sh"

plus="330 50"
save="630 3"
leave="630 195"

# The window id of a message box of pado's (titled "pado"), once one shows
# within $1 seconds; empty when none does.
findbox() {
    local tries id
    # At least one look, also for no wait at all.
    tries=$(awk -v s="$1" 'BEGIN { n = int(s * 10); print (n > 0 ? n : 1) }')
    for _ in $(seq "$tries"); do
        id=$(xwininfo -root -tree | awk '$2 == "\"pado\":" { print $1; exit }')
        [ -n "$id" ] && echo "$id" && return 0
        sleep 0.1
    done
}

# The program expected to show the file dialog, by its window class.
dialogclass=zenity
# How pado is started: as it is, or on a desktop whose portal has GTK's
# dialogs.
launcher=()
# No session bus but one the test starts itself: without one, pado turns to
# zenity.
unset DBUS_SESSION_BUS_ADDRESS
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime

# Waits up to $1 seconds for the file dialog; sets dialog.
finddialog() {
    local tries=$(($1 * 10))
    dialog=
    for _ in $(seq "$tries"); do
        dialog=$(xdotool search --name '^Choose the name file in your game' 2>/dev/null |
            head -n 1) || true
        [ -n "$dialog" ] && break
        sleep 0.1
    done
    [ -n "$dialog" ] || fail "no file dialog"
    xprop -id "$dialog" WM_CLASS | grep -qi "\"$dialogclass\"" ||
        fail "the dialog is not $dialogclass's: $(xprop -id "$dialog" WM_CLASS)"
}

# Types the path $1 into the dialog's location field and accepts it.
choosefile() {
    finddialog 20
    xdotool windowactivate --sync "$dialog"
    sleep 1
    xdotool key ctrl+l
    sleep 0.3
    xdotool key ctrl+a
    xdotool type --delay 10 "$1"
    sleep 0.3
    xdotool key Return
}

# Closes the window as its close button or Alt+F4 would. A key sent while
# the window manager is still giving it the focus may go nowhere: Alt+F4
# again until pado ends or asks.
closewindow() {
    for _ in $(seq 5); do
        xdotool windowactivate --sync "$window" 2>/dev/null || true
        sleep 0.3
        xdotool key alt+F4
        for _ in $(seq 30); do
            kill -0 "$app" 2>/dev/null || return 0
            [ -n "$(findbox 0.1)" ] && return 0
        done
    done
}

# Presses a key ($1) in the box $2.
answerbox() {
    xdotool windowactivate --sync "$2"
    sleep 0.5
    xdotool key "$1"
}

# Waits up to $1 seconds for pado to end; sets appstatus.
waitexit() {
    timeout "$1" tail --pid="$app" -f /dev/null || fail "pado still running"
    reapapp
}

# The files of the scripted run of an edit and a save, in $work/scripted.
scriptedsave() {
    settlescript >"$work/script"
    clickscript "$plus" "$save" "$leave" >>"$work/script"
    (cd "$work/scripted" && "$headless" --script "$work/script" -- names.nam >/dev/null)
}

# The game as generated, unchanged: gp.exe as made, no pado.dta, no backup.
unchanged() {
    "$mkgame" "$work/fresh" first
    cmp -s "$work/real/gp.exe" "$work/fresh/gp.exe" || fail "gp.exe was written"
    [ ! -e "$work/real/pado.dta" ] || fail "pado.dta was written"
}

for game in real scripted start; do "$mkgame" "$work/$game" first; done
startscreen
startxvfb
startwindowmanager

# pado started as the menu entry does; the working directory is none of
# the game's.
startchoose() {
    mkdir -p "$work/elsewhere"
    (cd "$work/elsewhere" && exec "${launcher[@]}" "$pado" --choose) >"$work/real.out" \
        2>"$work/real.err" &
    app=$!
}

startnamefile() {
    (cd "$work/real" && exec "$pado" names.nam) >"$work/real.out" 2>"$work/real.err" &
    app=$!
    findwindow 10
    settle "$work/start.png"
}

# Starts a D-Bus session bus of the test's own (dbus-daemon's arguments $@)
# and points DBUS_SESSION_BUS_ADDRESS at it; the services it starts on demand
# inherit this environment.
startbus() {
    dbus-daemon "$@" --fork --print-address=3 --print-pid=4 3>"$work/bus.address" 4>"$work/bus.pid"
    helpers+=("$(cat "$work/bus.pid")")
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus.address")
    export DBUS_SESSION_BUS_ADDRESS
}

# The portal picks its GTK dialogs for a GNOME desktop.
case $case in
portal*)
    dialogclass=xdg-desktop-portal-gtk
    # A session bus of the test's own, where the portal starts on demand.
    # The portal's own start takes from a fraction of a second to over ten
    # on a busy machine; it is started and asked once before pado runs, so
    # that what the test sees does not hang on the machine's speed.
    XDG_CURRENT_DESKTOP=GNOME startbus --session
    dbus-send --session --print-reply=literal --reply-timeout=60000 \
        --dest=org.freedesktop.portal.Desktop /org/freedesktop/portal/desktop \
        org.freedesktop.DBus.Properties.Get \
        string:org.freedesktop.portal.FileChooser string:version >/dev/null 2>"$work/portal.err" ||
        skip "the desktop portal does not start here: $(cat "$work/portal.err")"
    launcher=(env XDG_CURRENT_DESKTOP=GNOME)
    case=${case#portal}
    case=${case#-}
    case=${case:-choose}
    ;;
esac

# A bus of the test's own whose only service is a slow portal.
if [ "$case" = slowportal ]; then
    mkdir "$work/services"
    cat >"$work/services/org.freedesktop.portal.Desktop.service" <<EOF
[D-BUS Service]
Name=org.freedesktop.portal.Desktop
Exec=/usr/bin/python3 $here/slowportal.py 12 $work/real/names.nam $work/portal.log
EOF
    cat >"$work/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=$work</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$work/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
    startbus --config-file="$work/bus.conf"
fi

case $case in
slowportal)
    startchoose
    findwindow 40
    [ "$(cat "$work/portal.log")" = "Choose the name file in your game's directory" ] ||
        fail "the portal was asked: $(cat "$work/portal.log")"
    closewindow
    waitexit 10
    [ "$appstatus" = 0 ] || fail "status $appstatus"
    unchanged
    ;;
choose)
    mkdir "$work/nogame"
    cp "$work/real/names.nam" "$work/nogame/"
    scriptedsave
    startchoose
    choosefile "$work/nogame/names.nam"
    box=$(findbox 10)
    [ -n "$box" ] || fail "no message box for a directory without gp.exe"
    import -window root "$work/nogame-box.png"
    answerbox Return "$box"
    choosefile "$work/real/names.nam"
    findwindow 10
    settle "$work/start.png"
    click "$plus"
    clicksave "$save"
    click "$leave"
    checkfiles
    ;;
cancel)
    startchoose
    finddialog 20
    # A dialog that has just appeared may not take keys yet: Escape again
    # until it goes.
    for _ in $(seq 10); do
        xdotool windowactivate --sync "$dialog" 2>/dev/null || true
        sleep 0.5
        xdotool key Escape
        timeout 3 tail --pid="$app" -f /dev/null && break
    done
    waitexit 10
    [ "$appstatus" = 0 ] || fail "status $appstatus after cancelling"
    # (The portal's D-Bus session shares the output; its services may talk.)
    ! grep -q 'PADO' "$work/real.out" || fail "output after cancelling: $(cat "$work/real.out")"
    ;;
unknown)
    truncate -s 1000 "$work/real/gp.exe"
    startchoose
    choosefile "$work/real/names.nam"
    box=$(findbox 10)
    [ -n "$box" ] || fail "no message box for an unknown gp.exe"
    kill -0 "$app" 2>/dev/null || fail "pado ended before the box was answered"
    answerbox Return "$box"
    waitexit 10
    [ "$appstatus" = 1 ] || fail "status $appstatus for an unknown gp.exe"
    grep -q "^Can't open file gp.exe$" "$work/real.out" || fail "no exit message on standard output"
    ;;
unchanged)
    startnamefile
    closewindow
    waitexit 10
    [ "$appstatus" = 0 ] || fail "status $appstatus"
    [ -z "$(findbox 0)" ] || fail "a box for an unchanged table"
    unchanged
    ;;
dontsave)
    startnamefile
    click "$plus"
    closewindow
    box=$(findbox 10)
    [ -n "$box" ] || fail "no question before closing an edited table"
    answerbox Escape "$box"
    sleep 1
    kill -0 "$app" 2>/dev/null || fail "Escape closed pado"
    [ "$(xprop -id "$window" WM_NAME)" = 'WM_NAME(STRING) = "PADO *"' ] || fail "the edit is gone"
    closewindow
    box=$(findbox 10)
    [ -n "$box" ] || fail "no question the second time"
    # "Don't save" is the middle one of the three buttons along the box's foot.
    read -r boxwidth boxheight < <(xdotool getwindowgeometry --shell "$box" |
        awk -F= '/WIDTH/{w=$2} /HEIGHT/{h=$2} END{print w, h}')
    xdotool mousemove --window "$box" $((boxwidth / 2)) $((boxheight - 38)) click 1
    waitexit 10
    [ "$appstatus" = 0 ] || fail "status $appstatus after Don't save"
    unchanged
    ;;
save)
    scriptedsave
    startnamefile
    click "$plus"
    closewindow
    box=$(findbox 10)
    [ -n "$box" ] || fail "no question before closing an edited table"
    import -window root "$work/close-box.png"
    answerbox Return "$box"
    waitexit 10
    [ "$appstatus" = 0 ] || fail "status $appstatus after Save"
    samefiles
    ;;
ctrl-s)
    scriptedsave
    startnamefile
    click "$plus"
    xdotool windowactivate --sync "$window"
    xdotool key ctrl+s
    sleep 1
    xprop -id "$window" WM_NAME | grep -q '"PADO - saved ' || fail "title: $(xprop -id "$window" WM_NAME)"
    click "$leave"
    checkfiles
    ;;
overwrite)
    scriptedsave
    startnamefile
    click "$plus"
    # A second editor on the same game steps the same team twice and saves.
    mkdir "$work/other"
    clickscript "$plus" "$plus" "$save" "$leave" >"$work/other/script"
    (cd "$work/real" && "$headless" --script "$work/other/script" -- names.nam >/dev/null)
    cp "$work/real/gp.exe" "$work/real/pado.dta" "$work/other/"
    pointat "$save"
    xdotool click 1
    box=$(findbox 10)
    [ -n "$box" ] || fail "no question before saving over the other editor's files"
    import -window root "$work/overwrite-box.png"
    answerbox Escape "$box"
    for _ in $(seq 50); do
        [ "$(xdotool getwindowname "$window")" = "PADO - not saved: the files were changed by another program" ] && break
        sleep 0.1
    done
    [ "$(xdotool getwindowname "$window")" = "PADO - not saved: the files were changed by another program" ] ||
        fail "title after Cancel: $(xdotool getwindowname "$window")"
    cmp "$work/real/gp.exe" "$work/other/gp.exe" || fail "Cancel wrote gp.exe"
    cmp "$work/real/pado.dta" "$work/other/pado.dta" || fail "Cancel wrote pado.dta"
    sleep 0.6
    pointat "$save"
    xdotool click 1
    box=$(findbox 10)
    [ -n "$box" ] || fail "no question the second time"
    # "Overwrite" is the first of the two buttons along the box's foot.
    read -r boxwidth boxheight < <(xdotool getwindowgeometry --shell "$box" |
        awk -F= '/WIDTH/{w=$2} /HEIGHT/{h=$2} END{print w, h}')
    xdotool mousemove --window "$box" $((boxwidth / 2 - 45)) $((boxheight - 38)) click 1
    for _ in $(seq 50); do
        xdotool getwindowname "$window" | grep -q '^PADO - saved ' && break
        sleep 0.1
    done
    xdotool getwindowname "$window" | grep -q '^PADO - saved ' ||
        fail "title after Overwrite: $(xdotool getwindowname "$window")"
    sleep 0.6
    click "$leave"
    checkfiles
    ;;
*)
    fail "no case $case"
    ;;
esac
# PADO_WINDOW_SHOTS=DIR keeps the pictures for a person to look at.
[ -n "${PADO_WINDOW_SHOTS:-}" ] && cp "$work"/*.png "$PADO_WINDOW_SHOTS/" 2>/dev/null
echo "desktop test $case passed"
