#!/bin/bash
# Whole-process figures of the editor in a real window, under an Xvfb server
# this script starts and stops itself:
#   - start-up to the first presented frame (bench/pado-timing, 10 runs);
#   - press to the frame presented after it (21 clicks on team rows);
#   - the auto-repeat waits as asked and as taken, with the button held on a
#     spot outside every region, then on the tall "+" (a redraw every pass);
#   - the CPU an open, idle pado uses over 10 seconds;
#   - the frame presentation benchmark (bench/pado-bench-present).
#
#   bench/window-figures.sh BUILD_DIR
#
# BUILD_DIR is a build configured with -DPADO_BENCH=ON; nothing is built here.
# Needs the packages xvfb, xdotool and perl.
set -euo pipefail
export LC_ALL=C

if [ $# -ne 1 ]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
pado=$build/pado
mkgame=$build/pado-mkgame
timing=$build/bench/pado-timing
present=$build/bench/pado-bench-present
for program in "$pado" "$mkgame" "$timing" "$present"; do
    if [ ! -x "$program" ]; then
        echo "missing $program (configure with -DPADO_BENCH=ON and build)" >&2
        exit 2
    fi
done
for tool in Xvfb xdotool perl; do
    command -v "$tool" >/dev/null || {
        echo "missing $tool" >&2
        exit 2
    }
done

work=$(mktemp -d)
xvfb=
app=
cleanup() {
    if [ -n "$app" ]; then kill -9 "$app" 2>/dev/null || true; fi
    if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
DISPLAY=:$(cat "$work/display")
export DISPLAY

# "min median max" of the numbers on standard input, divided by $1.
stats() {
    sort -g | awk -v scale="$1" '{ v[NR] = $1 / scale }
        END { if (NR == 0) { print "- - -"; exit }
              m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
              printf "%.2f %.2f %.2f\n", v[1], m, v[NR] }'
}

# Ends the editor the way the window manager would (SDL turns the signal into
# a close request) and waits for it.
stopapp() {
    kill -TERM "$app" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$app" 2>/dev/null; then
        echo "  (pid $app did not end on SIGTERM within 5 s; killed)"
        kill -9 "$app" 2>/dev/null || true
    fi
    wait "$app" 2>/dev/null || true
    app=
}

waitfor() { # FILE PATTERN
    for _ in $(seq 1000); do grep -q "$2" "$1" 2>/dev/null && return 0; sleep 0.01; done
    echo "timed out waiting for \"$2\" in $1" >&2
    exit 1
}

# ---- Start-up to the first presented frame ----
# The launch time is read by the shell that then replaces itself with the
# program, so the figure includes loading and linking the program.
echo "== start-up to the first presented frame (pado-timing, 10 runs)"
: >"$work/startup"
for run in $(seq 10); do
    dir=$work/start$run
    "$mkgame" "$dir" first
    (cd "$dir" && exec bash -c 'echo "timing launch ${EPOCHREALTIME/./}" >&2; exec "$0" names.nam' \
        "$timing") >/dev/null 2>"$dir/err" &
    app=$!
    waitfor "$dir/err" "first-present"
    waitfor "$dir/err" "timing audio"
    stopapp
    awk '$2 == "launch" { l = $3 } $2 == "init" { i = $3 } $2 == "first-present" { p = $3; f = $4 }
         $2 == "audio" { a = $4; s = $3 } $2 == "surface" { w = $3 "_" $4 }
         END { print p - l, i - l, a - f, s, w }' "$dir/err" >>"$work/startup"
done
read -r low median high < <(cut -d' ' -f1 "$work/startup" | stats 1000)
read -r _ loadmedian _ < <(cut -d' ' -f2 "$work/startup" | stats 1000)
read -r _ audiomedian _ < <(cut -d' ' -f3 "$work/startup" | stats 1000)
echo "  launch to first frame: median $median ms (min $low, max $high)   target < 150 ms"
echo "  of which launch to the program's static initialisation: median $loadmedian ms"
echo "  then looking for the sound card (after the first frame): median $audiomedian ms," \
    "sound card: $(cut -d' ' -f4 "$work/startup" | sort -u | tr '\n' ' ')"
echo "  window surface: $(cut -d' ' -f5 "$work/startup" | sort -u | tr '\n' ' ')"

# ---- Presses and waits ----
dir=$work/presses
"$mkgame" "$dir" first
(cd "$dir" && exec "$timing" names.nam) >/dev/null 2>"$dir/err" &
app=$!
window=$(timeout 10 xdotool search --sync --name '^PADO$' | head -n 1)
sleep 0.5
read -r width height < <(xdotool getwindowgeometry --shell "$window" |
    awk -F= '/WIDTH/{w=$2} /HEIGHT/{h=$2} END{print w, h}')
# Moves the pointer to the window pixel of mouse units (x, y).
moveto() {
    xdotool mousemove --window "$window" $((($1 * width + 639) / 640)) $((($2 * height + 199) / 200))
}
for row in $(seq 19 -1 0) 0; do
    moveto 100 $((9 * row + 4))
    xdotool click 1
    sleep 0.4
done
# While the button is held, a separate process sleeps 5 ms at a time: how
# late the machine itself wakes a process at that moment.
control() {
    perl -MTime::HiRes=time,sleep -e 'for (1 .. 500) { my $t = time; sleep(0.005);
        printf "x delay 5 %d\n", (time - $t) * 1e6 }' >"$1"
}
clicksend=$(wc -l <"$dir/err")
moveto 250 170
xdotool mousedown 1
control "$work/control1"
sleep 0.5
xdotool mouseup 1
sleep 0.5
idlehold=$(wc -l <"$dir/err")
moveto 330 50
xdotool mousedown 1
control "$work/control2"
sleep 0.5
xdotool mouseup 1
sleep 0.5
stopapp

echo "== press to presented frame (window ${width}x${height}, 21 clicks on team rows)"
read -r low median high < <(head -n "$clicksend" "$dir/err" |
    awk '$2 == "press-to-frame" { print $3 }' | stats 1000)
read -r _ presentmedian _ < <(head -n "$clicksend" "$dir/err" |
    awk '$2 == "press-to-frame" { print $5 }' | stats 1000)
count=$(head -n "$clicksend" "$dir/err" | grep -c press-to-frame || true)
echo "  $count frames: median $median ms (min $low, max $high), of which presenting: median $presentmedian ms   target < 16.7 ms"

# Each asked length: how many waits, the shortest, longest and mean taken,
# and how many were more than 2 ms off what was asked.
delays() {
    awk '$2 == "delay" { n[$3]++; t = $4 / 1000; sum[$3] += t
             if (t < $3 - 2 || t > $3 + 2) out[$3]++
             if (!($3 in lo) || t < lo[$3]) lo[$3] = t
             if (!($3 in hi) || t > hi[$3]) hi[$3] = t }
         END { for (d in n) {
                 ok = out[d] ? sprintf("%d OUTSIDE 2 ms", out[d]) : "all within 2 ms"
                 printf "  %3d ms: %4d waits, taken %.2f .. %.2f ms, mean %.2f ms  %s\n",
                     d, n[d], lo[d], hi[d], sum[d] / n[d], ok } }' |
        sort -k1,1nr
}
echo "== auto-repeat waits, button held 3 s on (250,170), outside every region"
sed -n "$((clicksend + 1)),${idlehold}p" "$dir/err" | delays
echo "  reference, a separate process sleeping 5 ms at a time meanwhile:"
delays <"$work/control1"
echo "== auto-repeat waits, button held 3 s on the tall \"+\" (330,50), a redraw every pass"
sed -n "$((idlehold + 1)),\$p" "$dir/err" | delays
echo "  reference, a separate process sleeping 5 ms at a time meanwhile:"
delays <"$work/control2"

# ---- CPU of an idle editor ----
# utime + stime of the whole process (all threads) in clock ticks, the time
# on a CPU in nanoseconds from the scheduler, and the voluntary context
# switches (sleeps) of all threads.
sample() {
    local ticks ns switches
    ticks=$(awk '{ print $14 + $15 }' "/proc/$1/stat")
    ns=$(cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { print s + 0 }')
    switches=$(cat /proc/"$1"/task/*/status | awk '/^voluntary_ctxt_switches/ { s += $2 } END { print s }')
    echo "$ticks $ns $switches"
}
# Ten seconds of an open pado left alone; with "save" it first saves (a
# tone) and is left 2 s to settle.
idle() { # SAVE
    local dir=$work/idle-$1 window width height
    "$mkgame" "$dir" first
    (cd "$dir" && exec "$pado" names.nam) >/dev/null 2>&1 &
    app=$!
    window=$(timeout 10 xdotool search --sync --name '^PADO$' | head -n 1)
    sleep 1
    if [ "$1" = save ]; then
        read -r width height < <(xdotool getwindowgeometry --shell "$window" |
            awk -F= '/WIDTH/{w=$2} /HEIGHT/{h=$2} END{print w, h}')
        xdotool mousemove --window "$window" $(((630 * width + 639) / 640)) $(((3 * height + 199) / 200)) click 1
        sleep 2
    fi
    read -r ticks0 ns0 switches0 < <(sample "$app")
    sleep 10
    read -r ticks1 ns1 switches1 < <(sample "$app")
    stopapp
    awk -v t=$((ticks1 - ticks0)) -v hz="$(getconf CLK_TCK)" -v ns=$((ns1 - ns0)) \
        -v s=$((switches1 - switches0)) 'BEGIN {
        printf "  utime+stime: %d ticks of 1/%d s = %.2f %% of one core   target < 1 %%\n", t, hz, t / hz / 10 * 100
        printf "  on a CPU (schedstat): %.1f ms = %.3f %% of one core; %.1f sleeps a second\n", ns / 1e6, ns / 1e7 / 10, s / 10 }'
}
echo "== CPU of an open, idle pado over 10 s"
idle start
# Xvfb has no sound card; SDL's disk driver stands in for one (it writes the
# samples to a file), to show that a silent editor keeps no audio running.
echo "== the same with a sound device (SDL's disk audio driver), 2 s after a save's tone"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/audio.raw
idle save
unset SDL_AUDIODRIVER SDL_DISKAUDIOFILE
tone=$(od -An -td2 -v "$work/audio.raw" 2>/dev/null | tr -s ' ' '\n' | grep -c -- '^-\?3000$' || true)
echo "  samples of the tone written to the device: $tone"

# ---- Frame presentation ----
echo "== frame presentation in the window (pado-bench-present, medians of 5)"
"$present" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null |
    awk '/_median/ { printf "  %-45s %s %s wall, %s %s CPU (main thread)\n", $1, $2, $3, $4, $5 }'
