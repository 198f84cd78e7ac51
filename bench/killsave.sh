#!/bin/bash
# A SIGKILL before each system call of one save, then one start: what is
# left of gp.exe, pado.dta and gp.bak, as a table of cases.
#
#   bench/killsave.sh BUILD_DIR [WORK_DIR]
#
# Uses BUILD_DIR/pado-headless and BUILD_DIR/pado-mkgame (any build of pado,
# older ones included, so the same table can be taken before and after a
# change) and strace's syscall tampering (strace -e inject=...:signal=SIGKILL).
# Runs as root: the case of a directory that refuses new files runs pado as
# the user nobody. WORK_DIR (default: the system's temporary directory) should
# lie on the disk a game would.
#
# For each state, one save with an edit is traced in full; its system calls
# are those between the trace line before the save and the save's tone. Then,
# for each of them in turn, a fresh copy of the directory is saved again with
# a SIGKILL delivered on entry to that call (it never runs), and pado is
# started once and left with "X". Counted after that start: gp.exe or
# pado.dta neither the old file nor the new one ("mixed"), the two files one
# old and one new, a gp.bak that is not the old gp.exe whole, files of pado's
# left behind (pado.jnl, gp.bak.tmp, pado.dta.tmp), and the titles the start
# showed.
set -eu
build=$(cd "$1" && pwd)
work=${2:-${TMPDIR:-/tmp}}
headless=$build/pado-headless
mkgame=$build/pado-mkgame
for tool in strace cmp; do
    command -v $tool >/dev/null || { echo "killsave.sh: $tool is needed" >&2; exit 2; }
done
root=$(mktemp -d "$work/pado-killsave-XXXXXX")
chmod 755 "$root"
trap 'rm -rf "$root"' EXIT

# The edit, about a dozen bytes of gp.exe: performance of teams 1, 5, 10 and
# 17 up one, a colour of three of them, a driver's Q rating; then W, and X
# two seconds later.
{
    for row in 0 4 9 16; do
        printf 'press 100 %d\nrelease\nwait 400\npress 330 50\nrelease\nwait 400\n' $((9 * row + 4))
        case $row in
        0 | 16) printf 'press 380 10\nrelease\nwait 400\n' ;;
        4) printf 'press 420 30\nrelease\nwait 400\n' ;;
        9) printf 'press 580 186\nrelease\nwait 400\n' ;;
        esac
    done
    printf 'press 624 0\nrelease\nwait 2000\npress 624 192\n'
} > "$root/save.script"
printf 'press 624 192\n' > "$root/leave.script"
printf 'press 624 0\nrelease\nwait 2000\npress 624 192\n' > "$root/plainsave.script"
chmod 644 "$root"/*.script

# Runs pado-headless in directory $1 as user $2 (none: root) with script $3
# and trace file $4, under strace with log $5 and the options after it.
run() {
    local dir=$1 user=$2 script=$3 trace=$4 log=$5
    shift 5
    { (cd "$dir" && strace -o "$log" ${user:+-u $user} "$@" \
        "$headless" --script "$script" --trace "$trace" -- names.nam >/dev/null 2>&1) || true; } 2>/dev/null
}

# The directory of a state, as a save finds it.
makestate() {
    local state=$1 dir=$2
    mkdir -p "$dir"
    chmod 755 "$dir"
    "$mkgame" "$dir" >/dev/null
    case $state in
    later | linked | refusing)
        # One save before, without an edit: pado.dta and gp.bak are there.
        run "$dir" "" "$root/plainsave.script" /dev/null /dev/null -e trace=none
        ;;
    esac
    case $state in
    linked) ln "$dir/pado.dta" "$dir/other.dta" ;;
    refusing)
        rm -f "$dir/gp.bak"
        chown nobody "$dir/gp.exe" "$dir/pado.dta"
        chown root "$dir"
        ;;
    esac
}

same() { cmp -s "$1" "$2" 2>/dev/null; }

printf '| state before the save | kill points | gp.exe mixed | pado.dta mixed | one old, one new | gp.bak truncated | files left behind | titles at the start |\n'
printf '|---|---|---|---|---|---|---|---|\n'
for state in first later linked refusing; do
    user=
    [ $state = refusing ] && user=nobody
    template=$root/$state-old
    makestate $state "$template"
    # The reference save, traced in full.
    reference=$root/$state-new
    cp -a "$template" "$reference"
    : > "$root/trace"
    chmod 666 "$root/trace"
    run "$reference" "$user" "$root/save.script" "$root/trace" "$root/$state.log" -e trace=all
    # The calls of the save: after the trace file's line before it, up to
    # its tone.
    awk '
        { name = $0; sub(/\(.*/, "", name); seen[name]++ }
        /^write\([0-9]+, "[0-9]+ (hide|show|delay [0-9]+|title [^"]*)\\n"/ { start = NR; delete calls; n = 0; next }
        /^write\([0-9]+, "[0-9]+ sound [0-9]+\\n"/ { if (start) { for (i = 1; i <= n; i++) print calls[i]; exit } }
        start { calls[++n] = name " " seen[name] }
    ' "$root/$state.log" > "$root/$state.points"
    points=$(wc -l < "$root/$state.points")
    gamemixed=0 settingsmixed=0 pairmixed=0 backupcut=0 left=0
    declare -A titles=()
    while read -r call nth; do
        dir=$root/$state-cut
        rm -rf "$dir"
        cp -a "$template" "$dir"
        run "$dir" "$user" "$root/save.script" /dev/null /dev/null -e trace="$call" \
            -e inject="$call":signal=SIGKILL:when="$nth"
        : > "$root/start.trace"
        chmod 666 "$root/start.trace"
        run "$dir" "$user" "$root/leave.script" "$root/start.trace" /dev/null -e trace=none
        gameold=0 gamenew=0 setold=0 setnew=0
        same "$dir/gp.exe" "$template/gp.exe" && gameold=1
        same "$dir/gp.exe" "$reference/gp.exe" && gamenew=1
        if [ -e "$template/pado.dta" ]; then
            same "$dir/pado.dta" "$template/pado.dta" && setold=1
        else
            [ -e "$dir/pado.dta" ] || setold=1
        fi
        same "$dir/pado.dta" "$reference/pado.dta" && setnew=1
        [ $gameold = 0 ] && [ $gamenew = 0 ] && gamemixed=$((gamemixed + 1))
        [ $setold = 0 ] && [ $setnew = 0 ] && settingsmixed=$((settingsmixed + 1))
        if [ $((gameold + gamenew)) -gt 0 ] && [ $((setold + setnew)) -gt 0 ] &&
            ! { [ $gameold = 1 ] && [ $setold = 1 ]; } && ! { [ $gamenew = 1 ] && [ $setnew = 1 ]; }; then
            pairmixed=$((pairmixed + 1))
        fi
        if [ -e "$dir/gp.bak" ] && ! same "$dir/gp.bak" "$template/gp.exe"; then
            backupcut=$((backupcut + 1))
        fi
        for name in pado.jnl gp.bak.tmp pado.dta.tmp; do
            [ -e "$dir/$name" ] && { left=$((left + 1)); break; }
        done
        title=$(sed -n 's/^[0-9]* title //p' "$root/start.trace" | head -n 1)
        key=${title:-PADO}
        titles[$key]=$((${titles[$key]:-0} + 1))
    done < "$root/$state.points"
    shown=""
    for key in "${!titles[@]}"; do
        shown="$shown${shown:+; }\"$key\" ${titles[$key]}"
    done
    unset titles
    backupcolumn=$backupcut
    [ -e "$template/gp.bak" ] && backupcolumn="—"
    printf '| %s | %d | %d | %d | %d | %s | %d | %s |\n' "$state" "$points" "$gamemixed" \
        "$settingsmixed" "$pairmixed" "$backupcolumn" "$left" "$shown"
done
