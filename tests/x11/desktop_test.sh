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
#   cancel       cancelling the dialog ends pado quietly (here without
#                XDG_RUNTIME_DIR)
#   portal       as choose, through the desktop portal's dialog
#                (xdg-desktop-portal-gtk in a D-Bus session of the test's own)
#   portal-cancel  as cancel, through the portal
#   slowportal   a portal (of version 4) that takes twelve seconds to start,
#                on a bus found
#                only at $XDG_RUNTIME_DIR/bus, is waited for,
#                and the file it answers (through a link whose name its
#                address escapes) opens the editor; the next start
#                asks it to open in that file's directory, and follows its
#                answer on a request path the portal chose; a third start,
#                cancelled, opens nothing though the portal names the file,
#                nor a fourth, answered with a web address
#   oldportal    a portal of version 3, which passes over the folder to open
#                in: the first start asks it; the next, with the last game's
#                folder, asks zenity, on KDE kdialog, and the portal only
#                where neither is installed
#   unknown      a gp.exe of no known size: every line of the exit message
#                in a box
#   unchanged    the window carries its icon at every drawn size; closing
#                an unedited window ends pado at once
#   dontsave     after an edit, closing asks; Escape keeps editing, then
#                "Don't save" ends with the files as they were; keys
#                given the window while it asks are not the editor's
#   save         after an edit, closing asks; Return saves and ends
#   savefails    Save in the question fails (pado.dta cannot be made, then
#                gp.exe is read-only): a box tells the whole reason, then
#                pado stays open, its title saying why
#   ctrl-s       Ctrl+S saves as "W" does
#   ownfiles     the game's own files (gp.exe, gp.bak, pado.dta, pado.jnl, in
#                any case, or linked under another name) are refused as the
#                name file with a box, then the dialog again
#   remember     a second desktop start opens its dialog in the first game's
#                folder and its window where the first was closed, in full
#                screen when it was closed so; a damaged state file is
#                ignored, pado-headless never touches it
#   ctrl-o       Ctrl+O after an edit: the question, the dialog, then the
#                other game in the same window's place
#   overwrite    a second editor saved the game meanwhile: "W" asks whether
#                to overwrite (Cancel the default); Escape writes nothing,
#                the title says why and the press, released while the
#                question opened, asks no more; then "Overwrite" saves this
#                table over the other's
#   nowindow     a window that cannot be opened (no such video driver) on a
#                desktop start: the graphics error and its reason in a box
#   sdlbox       without zenity or kdialog, on a 1024 x 768 screen: a name
#                file given with the menu entry's --choose in a deep
#                directory without gp.exe gets SDL's box, which fits on the
#                screen, then the box that no dialog is to be found, and
#                pado ends as failed
#   kdialog      without zenity, the close question goes to kdialog (a
#                stand-in that records its arguments and answers as told):
#                its Cancel keeps editing, No is "Don't save", Yes saves
#   folder       a folder given with the menu entry's --choose opens its
#                game when it holds gp.exe and one name file, else the dialog
#                there
#   wrongname    a name file too short for the game gets a box, then the
#                dialog again; only the game that loads is remembered
#   ctrl-o-fails Ctrl+O on a name file too short: the box and the dialog
#                again, and once that is cancelled the open game as it was
#   ctrl-o-terminal  Ctrl+O after a start from a terminal opens the dialog
#                in the game's directory and the other game, still as a
#                command line, without the state file
#
# Every box and question of the zenity cases is zenity's, read back from its
# arguments.
set -euo pipefail
case=$1
pado=$(readlink -f "$2")
headless=$(readlink -f "$3")
mkgame=$(readlink -f "$4")
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
[ "$case" = sdlbox ] && xvfbscreen=1024x768x24
. "$(dirname "$0")/windowtest.sh"

plus="330 50"
save="630 3"
leave="630 195"

# The window id of a message box of pado's (titled "pado"), once one shows
# within $1 seconds; empty when none does.
findbox() {
    local tries id
    # At least one look, also for no wait at all.
    tries=$(awk -v s="$1" -v p="$patience" 'BEGIN { n = int(s * 10 * p); print (n > 0 ? n : 1) }')
    for _ in $(seq "$tries"); do
        id=$(xwininfo -root -tree | awk '$2 == "\"pado\":" { print $1; exit }')
        [ -n "$id" ] && echo "$id" && return 0
        sleep 0.1
    done
}

# Whether the zenity that pado runs now (a box, a question or the file
# dialog) has each of the arguments given, whole; zenityargs tells all it has.
zenityhas() {
    local pid argument word found
    pid=$(pgrep -P "$app" -x zenity | tail -n 1) || true
    [ -n "$pid" ] || fail "pado runs no zenity"
    local -a words
    mapfile -d '' -t words <"/proc/$pid/cmdline"
    zenityargs="${words[*]}"
    for argument in "$@"; do
        found=
        for word in "${words[@]}"; do
            [ "$word" = "$argument" ] && found=1 && break
        done
        [ -n "$found" ] || return 1
    done
}

# The box pado shows now is zenity's error box with the text $1.
errorbox() {
    box=$(findbox 10)
    [ -n "$box" ] || fail "no box for: $1"
    zenityhas --error --title=pado "--text=$1" || fail "not zenity's error box: $zenityargs"
}

# Waits up to ten seconds for zenity's error box with the text $1, of a
# zenity that pado runs now: the question just answered, whose zenity has
# ended, may be running none yet. Sets box to its window.
awaiterrorbox() {
    for _ in $(seq 100); do
        if pgrep -P "$app" -x zenity >/dev/null && zenityhas --error --title=pado "--text=$1"; then
            box=$(findbox 10)
            [ -n "$box" ] && return 0
        fi
        sleep 0.1
    done
    fail "no error box with: $1 (zenity: ${zenityargs:-none})"
}

# The question before closing, zenity's, with the buttons in GNOME's order:
# "Don't save" left, "Cancel", then "Save" right, the default.
closequestion() {
    box=$(findbox 10)
    [ -n "$box" ] || fail "no question before closing an edited table"
    zenityhas --question --title=pado --icon-name=dialog-warning --ok-label=Save \
        --cancel-label=Cancel "--extra-button=Don't save" \
        "--text=Save the changed team table to gp.exe and pado.dta?

Your changes will be lost if you don't save them." || fail "not the question: $zenityargs"
    ! zenityhas --default-cancel || fail "Cancel is the default"
    # The left one of the three buttons along the foot is "Don't save".
    xdotool windowactivate --sync "$box"
    import -window root "$work/close-question.png"
    read -r boxwidth boxheight < <(xdotool getwindowgeometry --shell "$box" |
        awk -F= '/WIDTH/{w=$2} /HEIGHT/{h=$2} END{print w, h}')
}

# Clicks the question's "Don't save", left of Cancel and Save along its foot.
dontsave() {
    xdotool mousemove --window "$box" $((boxwidth - 295)) $((boxheight - 25)) click 1
}

# Closes the edited window and answers "Don't save": pado ends with status 0
# and the game as generated.
leaveunsaved() {
    closewindow
    closequestion
    dontsave
    waitexit 10
    [ "$appstatus" = 0 ] || fail "status $appstatus after Don't save"
    unchanged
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
    local tries=$(($1 * 10 * patience))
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
    # A Return that GTK's dialog takes while it is still busy filling its
    # list may go unanswered, the path left typed: Return again until the
    # dialog has gone.
    local tries
    for tries in $(seq 5); do
        xdotool key Return
        for _ in $(seq $((30 * patience))); do
            xwininfo -id "$dialog" >/dev/null 2>&1 || return 0
            sleep 0.1
        done
        xdotool windowactivate --sync "$dialog" 2>/dev/null || true
    done
    fail "the dialog kept $1 typed after $tries Returns"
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

# Waits up to five seconds for the window's title to be $1; else fails with
# $2 and the title shown.
waittitle() {
    for _ in $(seq 50); do
        [ "$(xdotool getwindowname "$window")" = "$1" ] && return 0
        sleep 0.1
    done
    fail "$2: $(xdotool getwindowname "$window")"
}

# Presses a key ($1) in the box $2.
answerbox() {
    xdotool windowactivate --sync "$2"
    sleep 0.5
    xdotool key "$1"
}

# Waits up to $1 seconds for pado to end; sets appstatus.
waitexit() {
    timeout "$(($1 * patience))" tail --pid="$app" -f /dev/null || fail "pado still running"
    reapapp
}

# Waits up to $1 seconds for pado's working directory to be $2.
waitcwd() {
    for _ in $(seq $(($1 * 10 * patience))); do
        [ "$(readlink "/proc/$app/cwd")" = "$2" ] && return 0
        sleep 0.1
    done
    fail "pado works in $(readlink "/proc/$app/cwd"), not $2"
}

# Escape in the file dialog until it has gone.
canceldialog() {
    finddialog 20
    for _ in $(seq 10); do
        xdotool windowactivate --sync "$dialog" 2>/dev/null || true
        xdotool key Escape
        for _ in $(seq 20); do
            pgrep -P "$app" -x zenity >/dev/null || return 0
            sleep 0.1
        done
    done
    fail "the dialog stays open"
}

# A game whose name file is too short for its table, in $work/short.
shortgame() {
    "$mkgame" "$work/short" first
    truncate -s 100 "$work/short/names.nam"
}
tooshort="Error reading file names.nam

It is too short for this game's team and driver names, or could not be read. Choose the game's name file, the file of team and driver names (usually ending in .nam)."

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
        string:org.freedesktop.portal.FileChooser string:version >"$work/portal.version" \
        2>"$work/portal.err" ||
        skip "the desktop portal does not start here: $(cat "$work/portal.err")"
    # ("variant uint32 3"): below 4, the portal passes over the folder to open in.
    portalversion=$(awk '{ print $NF }' "$work/portal.version")
    launcher=(env XDG_CURRENT_DESKTOP=GNOME)
    case=${case#portal}
    case=${case#-}
    case=${case:-choose}
    ;;
esac

# A bus of the test's own whose only service is a slow portal. It listens
# where a systemd user session puts its bus, and pado is told nothing else:
# it finds the bus there.
if [ "$case" = slowportal ] || [ "$case" = oldportal ]; then
    portaldelay=12 portalversion=4
    [ "$case" = oldportal ] && portaldelay=0 portalversion=3
    mkdir "$work/services"
    # The file's address carries %-escapes (a space, a UTF-8 letter); the
    # game's directory is the link's target.
    ln -s real "$work/real game é"
    cat >"$work/services/org.freedesktop.portal.Desktop.service" <<EOF
[D-BUS Service]
Name=org.freedesktop.portal.Desktop
Exec=/usr/bin/python3 $here/slowportal.py $portaldelay "$work/real game é/names.nam" $work/portal.log $portalversion
EOF
    cat >"$work/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$XDG_RUNTIME_DIR/bus</listen>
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
    launcher=(env -u DBUS_SESSION_BUS_ADDRESS)
fi

case $case in
slowportal)
    startchoose
    findwindow 40
    # Name files by their glob patterns (kind 0), then all files.
    [ "$(cat "$work/portal.log")" = "Choose the name file in your game's directory
filters [('Name files (*.nam)', [(0, '*.nam'), (0, '*.NAM'), (0, '*.Nam')]), ('All files', [(0, '*')])]" ] ||
        fail "the portal was asked: $(cat "$work/portal.log")"
    closewindow
    waitexit 10
    [ "$appstatus" = 0 ] || fail "status $appstatus"
    # The next start's dialog opens in the game's directory, its path ending
    # in one NUL as the portal takes a byte string.
    startchoose
    findwindow 20
    [ "$(tail -n 1 "$work/portal.log")" = "folder b'$work/real\\x00'" ] ||
        fail "the portal was asked: $(cat "$work/portal.log")"
    closewindow
    waitexit 10
    [ "$appstatus" = 0 ] || fail "status $appstatus"
    # The third dialog is cancelled, though the portal names the file, and
    # the fourth answers a web address: pado ends without opening anything.
    for answer in 3 4; do
        startchoose
        waitexit 20
        [ "$appstatus" = 0 ] || fail "status $appstatus after answer $answer"
        [ "$(grep -c '^Choose' "$work/portal.log")" = $answer ] ||
            fail "the portal was asked: $(cat "$work/portal.log")"
    done
    unchanged
    ;;
choose)
    mkdir "$work/nogame"
    cp "$work/real/names.nam" "$work/nogame/"
    scriptedsave
    startchoose
    choosefile "$work/nogame/names.nam"
    errorbox "There is no gp.exe in $work/nogame.

Choose the name file in the game's directory, the one that holds gp.exe."
    import -window root "$work/nogame-box.png"
    answerbox Return "$box"
    # The dialog again, in that directory: where the portal would pass over
    # the folder, zenity's.
    [ "${portalversion:-4}" -lt 4 ] && dialogclass=zenity
    finddialog 20
    [ "$dialogclass" != zenity ] || zenityhas "--filename=$work/nogame/" ||
        fail "the dialog opens elsewhere: $zenityargs"
    choosefile "$work/real/names.nam"
    findwindow 10
    settle "$work/start.png"
    click "$plus"
    clicksave "$save"
    click "$leave"
    checkfiles
    ;;
cancel)
    # Without a portal, also where the system sets no XDG_RUNTIME_DIR: the
    # dialog is zenity's.
    [ "${#launcher[@]}" = 0 ] && launcher=(env -u XDG_RUNTIME_DIR)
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
oldportal)
    # The first start has no folder to open in: the portal's dialog.
    startchoose
    findwindow 20
    [ "$(grep -c '^Choose' "$work/portal.log")" = 1 ] ||
        fail "the portal was asked: $(cat "$work/portal.log")"
    closewindow
    waitexit 10
    [ "$appstatus" = 0 ] || fail "status $appstatus"
    # The next opens in the last game's folder, which this portal would pass
    # over: zenity's dialog, there.
    startchoose
    finddialog 20
    zenityhas "--filename=$work/real/" || fail "the dialog opens elsewhere: $zenityargs"
    xdotool windowactivate --sync "$dialog"
    import -window root "$work/oldportal-dialog.png"
    choosefile "$work/real/names.nam"
    findwindow 20
    [ "$(grep -c '^Choose' "$work/portal.log")" = 1 ] ||
        fail "the portal was asked again: $(cat "$work/portal.log")"
    closewindow
    waitexit 10
    # On KDE, kdialog's: a stand-in that records its arguments and answers
    # with the game's name file.
    mkdir "$work/bin"
    cat >"$work/bin/kdialog" <<EOF
#!/bin/sh
printf '%s\n' "\$@" >"$work/kdialog.part" && /bin/mv "$work/kdialog.part" "$work/kdialog.args"
echo "$work/real/names.nam"
EOF
    chmod +x "$work/bin/kdialog"
    launcher=(env -u DBUS_SESSION_BUS_ADDRESS XDG_CURRENT_DESKTOP=KDE PATH="$work/bin:$PATH")
    startchoose
    findwindow 20
    expected=$(printf '%s\n' --title "Choose the name file in your game's directory" \
        --getopenfilename "$work/real/" "Name files (*.nam *.NAM *.Nam)")
    [ "$(cat "$work/kdialog.args")" = "$expected" ] ||
        fail "kdialog was asked: $(cat "$work/kdialog.args")"
    [ "$(grep -c '^Choose' "$work/portal.log")" = 1 ] ||
        fail "the portal was asked on KDE: $(cat "$work/portal.log")"
    closewindow
    waitexit 10
    # Without either program, the portal's dialog all the same.
    launcher=(env -u DBUS_SESSION_BUS_ADDRESS PATH=/nonexistent)
    startchoose
    findwindow 20
    [ "$(grep -c '^Choose' "$work/portal.log")" = 2 ] ||
        fail "the portal was not asked: $(cat "$work/portal.log")"
    closewindow
    waitexit 10
    [ "$appstatus" = 0 ] || fail "status $appstatus"
    ;;
unknown)
    truncate -s 1000 "$work/real/gp.exe"
    startchoose
    choosefile "$work/real/names.nam"
    errorbox "Version of GP.EXE unknown.
Can't open file gp.exe

The directory searched: $work/real"
    xdotool windowactivate --sync "$box"
    import -window root "$work/unknown-box.png"
    kill -0 "$app" 2>/dev/null || fail "pado ended before the box was answered"
    answerbox Return "$box"
    waitexit 10
    [ "$appstatus" = 1 ] || fail "status $appstatus for an unknown gp.exe"
    grep -q "^Can't open file gp.exe$" "$work/real.out" || fail "no exit message on standard output"
    grep -q "^Version of GP.EXE unknown.$" "$work/real.out" || fail "no version line on standard output"
    ;;
unchanged)
    startnamefile
    # Every size of the menus' icons, for the title bar to show one sharp.
    sizes=$(xprop -len 1000000 -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr -dc '0-9x \n')
    [ "$(echo $sizes)" = "16 x 16 24 x 24 32 x 32 48 x 48 64 x 64 128 x 128 256 x 256" ] ||
        fail "the window's icons: $(echo $sizes)"
    # Each of them the drawing, pixel for pixel as the menus' files in res/
    # hold it, ARGB in the property.
    xprop -len 1000000 -notype -id "$window" 32c _NET_WM_ICON >"$work/icons.txt"
    python3 - "$work/icons.txt" "$here/../../res/icons/hicolor" "$work" <<'EOF' ||
import subprocess
import sys

words = open(sys.argv[1]).read().split("=", 1)[1].replace(",", " ").split()
values = [int(word) for word in words]
while values:
    size = values[0]
    argb = values[2:2 + size * size]
    values = values[2 + size * size:]
    raw = "%s/icon.rgba" % sys.argv[3]
    subprocess.run(["convert", "%s/%dx%d/apps/io.github.pado.Pado.png" % (sys.argv[2], size, size),
                    "-depth", "8", "rgba:" + raw], check=True)
    rgba = open(raw, "rb").read()
    kept = [rgba[i + 3] << 24 | rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2]
            for i in range(0, len(rgba), 4)]
    if kept != argb:
        sys.exit("the window's %d-pixel icon is not the drawing" % size)
EOF
        fail "the window's icons are not the drawing"
    # The title bar at its real size, its icon at the left.
    read -r framex framey < <(xwininfo -frame -id "$window" |
        awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} END{print x, y}')
    # (openbox tells the frame below its title bar.)
    import -window root -crop "240x24+$framex+$((framey - 20))" "$work/titlebar.png"
    closewindow
    waitexit 10
    [ "$appstatus" = 0 ] || fail "status $appstatus"
    [ -z "$(findbox 0)" ] || fail "a box for an unchanged table"
    unchanged
    ;;
dontsave)
    # The screen after the one edit, as pado-headless draws it.
    settlescript >"$work/script"
    clickscript "$plus" "$leave" >>"$work/script"
    (cd "$work/scripted" && "$headless" --script "$work/script" --screen "$work/edited.png" \
        -- names.nam >/dev/null)
    startnamefile
    click "$plus"
    closewindow
    closequestion
    # Keys given the editor's window while the question is open are not
    # the editor's: no value changes once the question goes.
    xdotool windowactivate --sync "$window" 2>/dev/null || true
    xdotool key equal equal
    answerbox Escape "$box"
    sleep 1
    kill -0 "$app" 2>/dev/null || fail "Escape closed pado"
    [ "$(xprop -id "$window" WM_NAME)" = 'WM_NAME(STRING) = "PADO *"' ] || fail "the edit is gone"
    differing=$(differingpixels "$work/edited.png")
    [ "$differing" = 0 ] || fail "the window differs from the edited screen in $differing pixels"
    leaveunsaved
    ;;
save)
    scriptedsave
    startnamefile
    click "$plus"
    closewindow
    closequestion
    answerbox Return "$box"
    waitexit 10
    [ "$appstatus" = 0 ] || fail "status $appstatus after Save"
    samefiles
    ;;
savefails)
    startnamefile
    click "$plus"
    # Once the editor runs, pado.dta cannot be made (a directory holds its
    # name), then gp.exe is marked read-only: Save in the question fails
    # each time, a box tells the title's reason whole, and once it is
    # answered pado stays open, its title saying why.
    for file in pado.dta gp.exe; do
        if [ $file = pado.dta ]; then
            mkdir "$work/real/pado.dta"
        else
            chmod a-w "$work/real/gp.exe"
        fi
        closewindow
        closequestion
        answerbox Return "$box"
        awaiterrorbox "Not saved: cannot write $file.

pado stays open with your changes."
        xdotool windowactivate --sync "$box"
        import -window root "$work/savefails-$file-box.png"
        answerbox Return "$box"
        waittitle "PADO - not saved: cannot write $file" "title after a failed save"
        kill -0 "$app" 2>/dev/null || fail "pado ended although its save failed"
        [ -z "$(findbox 0)" ] || fail "a box is left after the failed save of $file"
        if [ $file = pado.dta ]; then
            rmdir "$work/real/pado.dta"
        else
            chmod u+w "$work/real/gp.exe"
        fi
    done
    leaveunsaved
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
ownfiles)
    # The game's own files under the names the game's system may give them,
    # and gp.exe linked under a name file's name.
    mv "$work/real/gp.exe" "$work/real/GP.EXE"
    cp "$work/real/GP.EXE" "$work/real/gp.bak"
    "$mkgame" "$work/other" first
    cp "$work/other/gp.exe" "$work/real/PADO.DTA"
    printf 'journal' >"$work/real/pado.jnl"
    ln "$work/real/GP.EXE" "$work/real/linked.nam"
    startchoose
    for name in GP.EXE gp.bak PADO.DTA pado.jnl linked.nam; do
        choosefile "$work/real/$name"
        errorbox "$name is one of the game's own files. Choose the name file, the file of team and driver names (usually ending in .nam)."
        [ "$name" = GP.EXE ] && import -window root "$work/ownfile-box.png"
        answerbox Return "$box"
        # The dialog opens again, where the refused file was.
        finddialog 20
        zenityhas "--filename=$work/real/" || fail "the dialog opens elsewhere: $zenityargs"
    done
    # Nothing was loaded or written meanwhile.
    ! grep -q 'PADO' "$work/real.out" || fail "output: $(cat "$work/real.out")"
    rm "$work/real/pado.jnl" "$work/real/PADO.DTA" "$work/real/linked.nam" "$work/real/gp.bak"
    choosefile "$work/real/names.nam"
    findwindow 20
    closewindow
    waitexit 10
    [ "$appstatus" = 0 ] || fail "status $appstatus"
    ;;
remember)
    "$mkgame" "$work/second" first
    # A damaged state file is as none: the first dialog opens where zenity
    # would choose, and the window at its usual size.
    mkdir -p "$work/state/pado"
    printf 'pado state 1\nwindow 1 2\ngame %s/second/names.nam\n' "$work" >"$work/state/pado/state"
    startchoose
    finddialog 20
    ! zenityhas "--filename=$work/second/" || fail "the damaged state file was read"
    choosefile "$work/real/names.nam"
    findwindow 20
    [ "${width}x$height" = 960x720 ] || fail "the first window is ${width}x$height"
    # Moved and resized, then closed.
    xdotool windowsize --sync "$window" 640 480
    xdotool windowmove --sync "$window" 100 150
    sleep 0.5
    read -r placex placey < <(xdotool getwindowgeometry --shell "$window" |
        awk -F= '/^X/{x=$2} /^Y/{y=$2} END{print x, y}')
    closewindow
    waitexit 10
    grep -qx "game $work/real/names.nam" "$work/state/pado/state" ||
        fail "the game is not remembered: $(cat "$work/state/pado/state")"
    # pado-headless neither reads nor writes it.
    cp "$work/state/pado/state" "$work/state-before"
    scriptedsave
    cmp -s "$work/state/pado/state" "$work/state-before" || fail "pado-headless wrote the state file"
    [ "$(ls "$work/state/pado")" = state ] || fail "files left: $(ls "$work/state/pado")"
    # The second start: its dialog in the first game's folder, its window
    # where the first was left.
    startchoose
    finddialog 20
    zenityhas "--filename=$work/real/" || fail "the dialog opens elsewhere: $zenityargs"
    choosefile "$work/second/names.nam"
    findwindow 20
    [ "${width}x$height" = 640x480 ] || fail "the window reopened at ${width}x$height, not 640x480"
    read -r x y < <(xdotool getwindowgeometry --shell "$window" |
        awk -F= '/^X/{x=$2} /^Y/{y=$2} END{print x, y}')
    [ "$x $y" = "$placex $placey" ] ||
        fail "the window reopened at $x $y, not $placex $placey: $(cat "$work/state/pado/state")"
    closewindow
    waitexit 10
    [ "$(sed -n 3p "$work/state/pado/state")" = "game $work/second/names.nam" ] ||
        fail "the last game is not first: $(cat "$work/state/pado/state")"
    # Closed in full screen (the name file given as the menu entry gives
    # it, without the dialog), the window reopens in full screen, and leaves
    # it for the size and place it had before.
    startgiven() {
        (cd "$work/elsewhere" && exec "$pado" --choose "$work/second/names.nam") \
            >"$work/real.out" 2>"$work/real.err" &
        app=$!
    }
    startgiven
    findwindow 20
    xdotool windowactivate --sync "$window"
    sleep 0.5
    xdotool key F11
    sleep 1
    closewindow
    waitexit 10
    grep -qx "window [0-9-]* [0-9-]* 640 480 1" "$work/state/pado/state" ||
        fail "full screen is not remembered: $(cat "$work/state/pado/state")"
    # Waits up to ten seconds for the window to be $1 (full screen is not 4:3).
    waitwindowsize() {
        for _ in $(seq 100); do
            window=$(xdotool search --name '^PADO' 2>/dev/null | head -n 1) || true
            if [ -n "$window" ]; then
                read -r width height < <(xdotool getwindowgeometry --shell "$window" |
                    awk -F= '/WIDTH/{w=$2} /HEIGHT/{h=$2} END{print w, h}')
                [ "${width}x$height" = "$1" ] && return 0
            fi
            sleep 0.1
        done
    }
    startgiven
    waitwindowsize 1280x1024
    [ "${width}x$height" = 1280x1024 ] || fail "the window reopened at ${width}x$height, not full screen"
    xdotool windowactivate --sync "$window"
    sleep 0.5
    xdotool key F11
    waitwindowsize 640x480
    [ "${width}x$height" = 640x480 ] || fail "out of full screen at ${width}x$height, not 640x480"
    closewindow
    waitexit 10
    # A state directory that is not absolute is ignored: the state is kept
    # under HOME instead.
    mkdir -p "$work/home"
    (cd "$work/elsewhere" && XDG_STATE_HOME=state HOME=$work/home exec "$pado" \
        --choose "$work/second/names.nam") >"$work/real.out" 2>"$work/real.err" &
    app=$!
    findwindow 20
    closewindow
    waitexit 10
    grep -qx "game $work/second/names.nam" "$work/home/.local/state/pado/state" ||
        fail "the game is not remembered under HOME: $(ls -R "$work/home")"
    [ ! -e "$work/elsewhere/state" ] || fail "the state went to a relative directory"
    # Nor is a HOME that is not absolute, and without a HOME pado runs too:
    # either way nothing is remembered.
    for home in home none; do
        (cd "$work/elsewhere" && unset XDG_STATE_HOME && if [ $home = none ]; then unset HOME
        else export HOME=$home; fi && exec "$pado" --choose "$work/second/names.nam") \
            >"$work/real.out" 2>"$work/real.err" &
        app=$!
        findwindow 20
        closewindow
        waitexit 10
        [ "$appstatus" = 0 ] || fail "pado ended with $appstatus with HOME $home"
        [ ! -e "$work/elsewhere/home" ] || fail "the state went under a relative HOME"
    done
    ;;
ctrl-o)
    "$mkgame" "$work/second" first
    startchoose
    choosefile "$work/real/names.nam"
    findwindow 20
    settle "$work/start.png"
    click "$plus"
    # Cancelling the question keeps the game open, edited.
    xdotool windowactivate --sync "$window"
    xdotool key ctrl+o
    closequestion
    answerbox Escape "$box"
    sleep 1
    [ "$(xprop -id "$window" WM_NAME)" = 'WM_NAME(STRING) = "PADO *"' ] || fail "the edit is gone"
    # Cancelling the dialog too.
    xdotool windowactivate --sync "$window"
    xdotool key ctrl+o
    closequestion
    dontsave
    finddialog 20
    xdotool windowactivate --sync "$dialog"
    sleep 1
    xdotool key Escape
    sleep 1
    kill -0 "$app" 2>/dev/null || fail "cancelling the dialog ended pado"
    [ "$(readlink "/proc/$app/cwd")" = "$work/real" ] || fail "pado left the game's directory"
    # Then another game, in a new start of pado in the same process.
    xdotool windowactivate --sync "$window"
    xdotool key ctrl+o
    closequestion
    dontsave
    choosefile "$work/second/names.nam"
    for _ in $(seq 100); do
        [ "$(readlink "/proc/$app/cwd")" = "$work/second" ] && break
        sleep 0.1
    done
    [ "$(readlink "/proc/$app/cwd")" = "$work/second" ] || fail "the other game was not opened"
    findwindow 20
    waitforscreen 20 "$work/start.png"
    closewindow
    waitexit 10
    [ "$appstatus" = 0 ] || fail "status $appstatus"
    # Nothing was saved: "Don't save" both times.
    unchanged
    grep -qx "game $work/second/names.nam" "$work/state/pado/state" || fail "the other game is not remembered"
    ;;
folder)
    # The menu entry given the game's folder: the game, without the dialog.
    mkdir -p "$work/elsewhere"
    (cd "$work/elsewhere" && exec "$pado" --choose "$work/real") >"$work/real.out" \
        2>"$work/real.err" &
    app=$!
    findwindow 20
    waitcwd 5 "$work/real"
    [ -z "$(pgrep -P "$app" -x zenity)" ] || fail "a dialog for the game's folder"
    closewindow
    waitexit 10
    [ "$appstatus" = 0 ] || fail "status $appstatus"
    grep -qx "game $work/real/names.nam" "$work/state/pado/state" ||
        fail "the game is not remembered: $(cat "$work/state/pado/state")"
    # A folder of two name files, and one without gp.exe: the dialog there.
    "$mkgame" "$work/two" first
    cp "$work/two/names.nam" "$work/two/OTHER.NAM"
    mkdir "$work/nogame"
    cp "$work/real/names.nam" "$work/nogame/"
    for folder in nogame two; do
        (cd "$work/elsewhere" && exec "$pado" --choose "$work/$folder/") >"$work/real.out" \
            2>"$work/real.err" &
        app=$!
        finddialog 20
        zenityhas "--filename=$work/$folder/" || fail "the dialog opens elsewhere: $zenityargs"
        [ -z "$(findbox 0)" ] || fail "a box for the folder $folder"
        choosefile "$work/two/OTHER.NAM"
        findwindow 20
        waitcwd 5 "$work/two"
        closewindow
        waitexit 10
        [ "$appstatus" = 0 ] || fail "status $appstatus"
    done
    ;;
wrongname)
    shortgame
    startchoose
    choosefile "$work/short/names.nam"
    errorbox "$tooshort"
    import -window root "$work/tooshort-box.png"
    answerbox Return "$box"
    # The dialog again, where the file was; the game that failed is not
    # remembered.
    finddialog 20
    zenityhas "--filename=$work/short/" || fail "the dialog opens elsewhere: $zenityargs"
    [ ! -e "$work/state/pado/state" ] || fail "remembered: $(cat "$work/state/pado/state")"
    choosefile "$work/real/names.nam"
    findwindow 20
    closewindow
    waitexit 10
    [ "$appstatus" = 0 ] || fail "status $appstatus"
    [ "$(grep '^game' "$work/state/pado/state")" = "game $work/real/names.nam" ] ||
        fail "remembered: $(cat "$work/state/pado/state")"
    ;;
ctrl-o-fails)
    shortgame
    scriptedsave
    startchoose
    choosefile "$work/real/names.nam"
    findwindow 20
    settle "$work/start.png"
    click "$plus"
    waittitle "PADO *" "title after the edit"
    xdotool windowactivate --sync "$window"
    xdotool key ctrl+o
    closequestion
    dontsave
    choosefile "$work/short/names.nam"
    errorbox "$tooshort"
    answerbox Return "$box"
    canceldialog
    # The edited game is still open, in its directory, and saves its table.
    kill -0 "$app" 2>/dev/null || fail "pado ended"
    [ "$(readlink "/proc/$app/cwd")" = "$work/real" ] || fail "pado left the game's directory"
    waittitle "PADO *" "title after the failed Ctrl+O"
    import -window root "$work/ctrl-o-kept.png"
    grep -q "^game $work/short" "$work/state/pado/state" && fail "the short game is remembered"
    clicksave "$save"
    click "$leave"
    checkfiles
    ;;
ctrl-o-terminal)
    "$mkgame" "$work/second" first
    startnamefile
    xdotool windowactivate --sync "$window"
    xdotool key ctrl+o
    finddialog 20
    zenityhas "--filename=$work/real/" || fail "the dialog opens elsewhere: $zenityargs"
    xdotool windowactivate --sync "$dialog"
    import -window root "$work/ctrl-o-terminal-dialog.png"
    choosefile "$work/second/names.nam"
    waitcwd 10 "$work/second"
    findwindow 20
    waitforscreen 20 "$work/start.png"
    # Started again as the command line in the other game's directory.
    [ "$(tr '\0' ' ' <"/proc/$app/cmdline")" = "pado names.nam " ] ||
        fail "started again as: $(tr '\0' ' ' <"/proc/$app/cmdline")"
    closewindow
    waitexit 10
    [ "$appstatus" = 0 ] || fail "status $appstatus"
    [ ! -e "$work/state" ] || fail "a terminal start wrote the state: $(ls -R "$work/state")"
    ;;
sdlbox)
    deep=$work/$(printf 'a-directory-of-games-%02d/' $(seq 1 6))x
    mkdir -p "$deep"
    [ ${#deep} -ge 150 ] || fail "the directory's path is only ${#deep} characters"
    cp "$work/real/names.nam" "$deep/"
    # No dialog tool on the PATH: pado's boxes are SDL's own.
    mkdir -p "$work/elsewhere"
    (cd "$work/elsewhere" && exec env PATH=/nonexistent "$pado" --choose "$deep/names.nam") \
        >"$work/real.out" 2>"$work/real.err" &
    app=$!
    box=$(findbox 20)
    [ -n "$box" ] || fail "no box for a directory without gp.exe"
    ! pgrep -P "$app" -x zenity >/dev/null || fail "pado runs zenity"
    sleep 1
    import -window root "$work/sdl-box.png"
    read -r boxx boxwidth < <(xdotool getwindowgeometry --shell "$box" |
        awk -F= '/^X/{x=$2} /WIDTH/{w=$2} END{print x, w}')
    [ "$boxwidth" -le 1024 ] || fail "the box is $boxwidth px wide"
    [ "$boxx" -ge 0 ] && [ $((boxx + boxwidth)) -le 1024 ] ||
        fail "the box reaches beyond the screen: $boxx + $boxwidth"
    answerbox Return "$box"
    # Then the dialog again, of which there is none here: the box that says so.
    sleep 1
    box=$(findbox 20)
    [ -n "$box" ] || fail "no box telling there is no file dialog"
    answerbox Return "$box"
    waitexit 10
    # No dialog to choose the game in is a failure, unlike a cancelled one.
    [ "$appstatus" = 1 ] || fail "status $appstatus without a file dialog"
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
    changed="PADO - not saved: the files were changed by another program"
    for answer in Escape Overwrite; do
        pointat "$save"
        # The first press is held a moment, as a person's is: its release
        # comes while the question opens and goes with the question's input.
        if [ "$answer" = Escape ]; then
            xdotool mousedown 1
            sleep 0.2
            xdotool mouseup 1
        else
            xdotool click 1
        fi
        box=$(findbox 10)
        [ -n "$box" ] || fail "no question before saving over the other editor's files"
        zenityhas --question --title=pado --icon-name=dialog-warning --ok-label=Overwrite \
            --cancel-label=Cancel --default-cancel \
            "--text=gp.exe and pado.dta were changed by another program since pado loaded them.

Overwrite them with this table? What the other program saved will be lost." ||
            fail "not the question: $zenityargs"
        xdotool windowactivate --sync "$box"
        sleep 0.5
        if [ "$answer" = Escape ]; then
            xdotool key Escape
            waittitle "$changed" "title after Escape"
            cmp "$work/real/gp.exe" "$work/other/gp.exe" || fail "Escape wrote gp.exe"
            cmp "$work/real/pado.dta" "$work/other/pado.dta" || fail "Escape wrote pado.dta"
            # The press ended with the question: "W" is not held and asks
            # no more.
            [ -z "$(findbox 2)" ] || fail "the question came again after Escape"
        else
            import -window root "$work/overwrite-question.png"
            # "Overwrite" is the right one of the two buttons along the foot.
            read -r boxwidth boxheight < <(xdotool getwindowgeometry --shell "$box" |
                awk -F= '/WIDTH/{w=$2} /HEIGHT/{h=$2} END{print w, h}')
            xdotool mousemove --window "$box" $((boxwidth - 60)) $((boxheight - 25)) click 1
        fi
    done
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
nowindow)
    # zenity shows boxes on this desktop, but SDL has no such video driver.
    mkdir -p "$work/elsewhere"
    (cd "$work/elsewhere" && exec env SDL_VIDEODRIVER=nosuchdriver "$pado" --choose \
        "$work/real/names.nam") >"$work/real.out" 2>"$work/real.err" &
    app=$!
    box=$(findbox 20)
    [ -n "$box" ] || fail "no box when the window cannot be opened"
    zenityhas --error --title=pado || fail "not zenity's error box: $zenityargs"
    case $zenityargs in
    *"--text=BGI Error: Graphics not initialized (use 'initgraph')

pado cannot open its window ("*"); it needs a graphical session, such as an X display named by DISPLAY."*) ;;
    *) fail "the box does not tell the graphics error and why: $zenityargs" ;;
    esac
    answerbox Return "$box"
    waitexit 10
    [ "$appstatus" = 255 ] || fail "status $appstatus when the window cannot be opened"
    grep -q "^BGI Error: Graphics not initialized (use 'initgraph')$" "$work/real.out" ||
        fail "no graphics error on standard output"
    unchanged
    ;;
kdialog)
    # A kdialog of the test's own, alone on pado's PATH: it writes its
    # arguments to kdialog.args, then waits for the exit status to answer
    # with in kdialog.answer.
    mkdir "$work/bin"
    cat >"$work/bin/kdialog" <<EOF
#!/bin/sh
printf '%s\n' "\$@" >"$work/kdialog.part" && /bin/mv "$work/kdialog.part" "$work/kdialog.args"
while [ ! -e "$work/kdialog.answer" ]; do /bin/sleep 0.1; done
answer=\$(/bin/cat "$work/kdialog.answer")
/bin/rm -f "$work/kdialog.answer" "$work/kdialog.args"
exit "\$answer"
EOF
    chmod +x "$work/bin/kdialog"
    # Closes the window, then answers kdialog's question with status $1.
    kdialogcloses() {
        rm -f "$work/kdialog.args"
        for _ in $(seq 5); do
            xdotool windowactivate --sync "$window" 2>/dev/null || true
            sleep 0.3
            xdotool key alt+F4
            for _ in $(seq 30); do
                [ -e "$work/kdialog.args" ] && break 2
                sleep 0.1
            done
        done
        [ -e "$work/kdialog.args" ] || fail "no question before closing an edited table"
        local expected
        expected=$(printf '%s\n' --title pado --attach "$window" --warningyesnocancel \
            "Save the changed team table to gp.exe and pado.dta?

Your changes will be lost if you don't save them." --yes-label Save --no-label "Don't save" \
            --cancel-label Cancel)
        [ "$(cat "$work/kdialog.args")" = "$expected" ] ||
            fail "kdialog was asked: $(cat "$work/kdialog.args")"
        echo "$1" >"$work/kdialog.answer"
    }
    kdialogstart() {
        (cd "$work/real" && exec env PATH="$work/bin" "$pado" names.nam) >"$work/real.out" \
            2>"$work/real.err" &
        app=$!
        findwindow 10
        settle "$work/start.png"
        click "$plus"
    }
    # Cancel (2), then No (1): the edit kept, then ended unsaved.
    kdialogstart
    kdialogcloses 2
    sleep 1
    kill -0 "$app" 2>/dev/null || fail "Cancel closed pado"
    [ "$(xdotool getwindowname "$window")" = "PADO *" ] || fail "the edit is gone"
    kdialogcloses 1
    waitexit 10
    [ "$appstatus" = 0 ] || fail "status $appstatus after Don't save"
    unchanged
    # Yes (0): saved as the scripted run saves.
    scriptedsave
    kdialogstart
    kdialogcloses 0
    waitexit 10
    [ "$appstatus" = 0 ] || fail "status $appstatus after Save"
    samefiles
    ;;
*)
    fail "no case $case"
    ;;
esac
# PADO_WINDOW_SHOTS=DIR keeps the pictures for a person to look at.
[ -n "${PADO_WINDOW_SHOTS:-}" ] && cp "$work"/*.png "$PADO_WINDOW_SHOTS/" 2>/dev/null
echo "desktop test $case passed"
