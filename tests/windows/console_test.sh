#!/bin/bash
# How pado.com, the console program, ends in a console, under Wine. A program started from a Unix
# terminal gets a Windows console of its own there, as a double-click in
# Explorer gives one on Windows; each case runs on a terminal of its own
# (script(1)) and is either expected to say "Press any key to close" and wait
# for a key before it exits, or to exit at once as from a Command Prompt.
#
#   console_test.sh WINE PADO_COM
# WINE is the wine loader, with WINEPREFIX set up by the caller.
set -euo pipefail
wine=$1
exe=$(readlink -f "$2")
windowsexe="Z:${exe//\//\\}"

work=$(mktemp -d)
trap 'exec 7>&- 2>/dev/null || true; rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The terminal's text without its control sequences, with which Wine draws
# the console (and its spaces, which are cursor moves).
screentext() {
    sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$work/terminal" | tr -d '\r'
}

# runcase NAME WAITS STATUS MESSAGE COMMAND: runs COMMAND in the game
# directory on a terminal of its own; WAITS is yes when it must wait for a
# key, STATUS its exit status, MESSAGE a word of its last message.
runcase() {
    local name=$1 waits=$2 status=$3 message=$4 command=$5
    rm -f "$work/keys" "$work/terminal" "$work/status"
    mkfifo "$work/keys"
    (
        cd "$work/game"
        result=0
        script -qec "$command" /dev/null <"$work/keys" >"$work/terminal" 2>&1 || result=$?
        echo "$result" >"$work/status"
    ) &
    local runner=$!
    exec 7>"$work/keys"
    if [ "$waits" = yes ]; then
        for _ in $(seq 600); do
            grep -q 'Press any key to close' "$work/terminal" 2>/dev/null && break
            [ -f "$work/status" ] && break
            sleep 0.1
        done
        grep -q 'Press any key to close' "$work/terminal" || fail "$name: no key asked for"
        sleep 1
        [ ! -f "$work/status" ] || fail "$name: exited without waiting for the key"
        printf 'k' >&7
    fi
    for _ in $(seq 600); do
        [ -f "$work/status" ] && break
        sleep 0.1
    done
    exec 7>&-
    [ -f "$work/status" ] || { kill "$runner" 2>/dev/null; fail "$name: still running"; }
    wait "$runner" || true
    [ "$(cat "$work/status")" = "$status" ] || fail "$name: status $(cat "$work/status"), not $status"
    grep -q -- "$message" <<<"$(screentext)" || fail "$name: no \"$message\" on the terminal"
    if [ "$waits" != yes ] && grep -q 'Press any key' "$work/terminal"; then
        fail "$name: asked for a key"
    fi
    echo "ok: $name"
}

mkdir "$work/game"
runcase "own console, no name file" yes 4 Usage: "'$wine' '$exe'"
runcase "own console, no gp.exe" yes 1 gp.exe "'$wine' '$exe' names.nam"
runcase "from a Command Prompt" no 4 Usage: "'$wine' cmd /c '$windowsexe'"
# With the output in a file nothing is left on the console to read, and the
# file holds only what the program prints.
runcase "own console, output redirected" no 4 '' "'$wine' '$exe' >'$work/out'"
grep -q '^Usage: PADO filename_of_name_file$' "$work/out" || fail "the redirected output lacks the usage"
! grep -q 'Press any key' "$work/out" || fail "the prompt went into the redirected output"
# "pado" typed in a Command Prompt, in a directory that holds both programs,
# runs pado.com (.COM comes before .EXE in PATHEXT): its usage and status
# come back, where pado.exe would show its file dialog.
cp "$exe" "$(dirname "$exe")/pado.exe" "$work/game/"
runcase "\"pado\" in a Command Prompt" no 4 Usage: "'$wine' cmd /c pado"
echo "Windows console test passed"
