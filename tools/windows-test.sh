#!/bin/sh
# Checks the Windows build of tools/windows-build.sh under Wine:
# - the end-to-end tests of the Linux suite, with pado-headless.exe run in
#   place of pado-headless: the same scripts, and the same stdout, traces,
#   files and screens to the byte;
# - pado-table.exe: the checks of the Linux pado-table, its saves compared
#   with those of the Linux editor;
# - a pado.dta marked read-only refuses the save;
# - pado.exe carries its icon, version information and manifest;
# - pado.exe in a console of its own waits for a key before it exits, and
#   started from a Command Prompt or with its output redirected it does not;
#   started by "wine start", as Explorer would, its console window stays
#   until a key is pressed in it;
# - pado.exe in a window under Xvfb takes clicks, saves and exits.
set -eu
cd "$(dirname "$0")/.."
. tools/packages.sh
installpackages $buildpackages wine wine64 xvfb xauth xdotool imagemagick libxml2-utils

root=$(pwd)
out=$root/build-windows
for program in pado pado-headless pado-table; do
    if [ ! -f "$out/pado/$program.exe" ]; then
        echo "$out/pado/$program.exe is missing: run tools/windows-build.sh first" >&2
        exit 1
    fi
done

# The Linux build, as tools/test.sh makes it: its test program drives the
# Windows one, and its tools make the games and the expected results.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build >/dev/null

# Wine, quiet, in a prefix of our own, made once. Without Mono and Gecko:
# nothing here needs them, and Wine would offer to install them.
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
export WINEPREFIX="$out/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
holder=
stopwine() {
    "$wineserver" -k 2>/dev/null || true
    "$wineserver" -w 2>/dev/null || true
    if [ -n "$holder" ]; then
        kill "$holder" 2>/dev/null || true
        holder=
    fi
}
trap stopwine EXIT
# The headless checks need no display; the window test starts its own.
unset DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$wine" wineboot -i >"$out/wineboot.log" 2>&1 || {
        cat "$out/wineboot.log" >&2
        exit 1
    }
    stopwine
fi

# Each Windows program as a command that runs it under Wine.
bin=$out/wine-bin
mkdir -p "$bin"
for program in pado pado-headless pado-table; do
    cat >"$bin/$program" <<EOF
#!/bin/sh
export WINEPREFIX='$WINEPREFIX' WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
exec '$wine' '$out/pado/$program.exe' "\$@"
EOF
    chmod +x "$bin/$program"
done

# A Windows process that lives through the headless checks: without one,
# Wine winds its session down whenever the last program ends, and a program
# that starts meanwhile waits seconds for it. It waits for commands on a pipe
# that stays open until the session is stopped.
unset DISPLAY
rm -f "$out/session"
mkfifo "$out/session"
sleep 3600 >"$out/session" &
holder=$!
"$wine" cmd.exe <"$out/session" >/dev/null 2>&1 &

# Every end-to-end test that runs pado-headless, except those that run it as
# another user (Wine refuses a prefix its user does not own) or check a file's
# POSIX mode, the soak (its many runs would take long under Wine), and those
# that run the Linux programs themselves.
tests='Startup.*:Headless.*:NameFileStartup.*:SaveStartup.*:SettingsStartup.*:EventLoop.*'
tests=$tests':ValuesStartup.*:StartupScreen.*:WindowTitle.*'
excluded='SaveStartup.ReadOnly*:SettingsStartup.UnreadableFileOfKnownSizeFallsBackSilently'
excluded=$excluded':WindowTitle.NamesTheFileThatCouldNotBeWrittenUntilTheNextEdit'
excluded=$excluded':SaveStartup.NewSettingsFileKeepsTheOldOnesPermissions:Startup.WithoutADisplay*'
excluded=$excluded':Startup.UsageIsCheckedBeforeAnyFileIsTouched'
PADO_HEADLESS_COMMAND=$bin/pado-headless "$root/build/tests/pado-tests" --gtest_brief=1 \
    --gtest_filter="$tests-$excluded"
# pado-table.exe against the Linux editor's saves, with every check of the
# Linux program.
PADO_TABLE_COMMAND=$bin/pado-table "$root/build/tests/pado-tests" --gtest_brief=1 \
    --gtest_filter='TableProgram.*'
sh tests/windows/readonly_test.sh "$bin/pado-headless" "$root/build/pado-mkgame"
bash tests/windows/resources_test.sh "$out/pado/pado.exe"
bash tests/windows/console_test.sh "$wine" "$out/pado/pado.exe"

# The window needs a Wine session started on its display.
stopwine
bash tests/windows/window_test.sh "$bin/pado" "$root/build/pado-headless" "$root/build/pado-mkgame"
# A console window of pado.exe's own, as Explorer would open, on a new session.
stopwine
bash tests/windows/console_window_test.sh "$wine" "$out/pado/pado.exe"
