#!/bin/sh
# A pado.dta marked read-only refuses the save on Windows too: the low tone
# sounds, and every file in the game's directory stays as it was.
#
#   readonly_test.sh PADO_HEADLESS PADO_MKGAME
# PADO_HEADLESS runs the Windows pado-headless (under Wine, where a file
# without write permission is marked read-only); PADO_MKGAME makes the game.
set -eu
headless=$(readlink -f "$1")
mkgame=$(readlink -f "$2")

work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Team row 5, the tall "+", W, X: an edit, so a save would change the file.
# Each press comes after the tones and waits of the one before.
for press in "100 49" "330 50" "630 3" "630 195"; do
    printf 'press %s\nrelease\nwait 1000\n' "$press" >>"$work/script"
done

"$mkgame" "$work/game" first
cd "$work/game"
"$headless" --script "$work/script" -- names.nam >/dev/null
[ -f pado.dta ] || fail "the first save wrote no pado.dta"
chmod a-w pado.dta
cp -p -R "$work/game" "$work/before"

"$headless" --script "$work/script" --trace "$work/trace" -- names.nam >/dev/null
grep -q ' sound 100$' "$work/trace" || fail "no low tone for the refused save"
grep -q ' sound 600$' "$work/trace" && fail "the save reported success"
diff -r "$work/before" "$work/game" >&2 || fail "the game's directory changed"
echo "read-only test passed"
