#!/bin/sh
# Checks the Windows build of tools/windows-build.sh under Wine:
# - the end-to-end tests of the Linux suite, with pado-headless.exe run in
#   place of pado-headless: the same scripts, and the same stdout, traces,
#   files and screens to the byte;
# - pado-table.exe: the checks of the Linux pado-table, its saves compared
#   with those of the Linux editor; its workbooks read by the Linux
#   pado-table and openpyxl, and spreadsheet files, good and bad, imported as
#   the Linux pado-table imports them;
# - the packed programs import no DLL but Windows' own;
# - a pado.dta marked read-only refuses the save;
# - pado.exe is a desktop program (GUI subsystem) and pado.com a console
#   one, each with the icon, version information and manifest;
# - pado.com in a console of its own waits for a key before it exits, and
#   started from a Command Prompt or with its output redirected it does not;
#   "pado" in a Command Prompt runs it; started by "wine start", as Explorer
#   would, its console window stays until a key is pressed in it;
# - pado.com in a window under Xvfb takes clicks, saves and exits;
# - pado.exe shows the file dialog without an argument, opens the game of
#   the name file chosen in it or dropped on it, and tells of a missing
#   gp.exe in a message box; closed after an edit, it asks whether to save,
#   its buttons in the order of Windows programs;
# - pado-table.exe and pado.com open a name file under a directory "Łódź".
# With PADO_SCREENSHOTS naming a directory, the pado.exe test saves its
# dialog and message boxes there.
set -eu
cd "$(dirname "$0")/.."
. tools/packages.sh
installpackages $buildpackages wine wine64 xvfb xauth xdotool imagemagick libxml2-utils openbox x11-utils \
    python3 python3-openpyxl

root=$(pwd)
out=$root/build-windows
for program in pado.exe pado.com pado-headless.exe pado-table.exe pado-boxcontrols.exe; do
    if [ ! -f "$out/pado/$program" ]; then
        echo "$out/pado/$program is missing: run tools/windows-build.sh first" >&2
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

# Each Windows program as a command that runs it under Wine; "pado" is
# pado.com, as in a Command Prompt.
bin=$out/wine-bin
mkdir -p "$bin"
for program in pado.com pado-headless.exe pado-table.exe; do
    cat >"$bin/${program%.*}" <<EOF
#!/bin/sh
export WINEPREFIX='$WINEPREFIX' WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
exec '$wine' '$out/pado/$program' "\$@"
EOF
    chmod +x "$bin/${program%.*}"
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
bash tests/windows/workbook_test.sh "$wine" "$out/pado/pado-table.exe" "$root/build/pado-table" \
    "$root/build/pado-mkgame"
sh tests/windows/readonly_test.sh "$bin/pado-headless" "$root/build/pado-mkgame"
# Nothing beside the packed programs: each imports only DLLs of Windows itself.
for program in pado.exe pado.com pado-table.exe; do
    dlls=$(x86_64-w64-mingw32-objdump -p "$out/pado/$program" | sed -n 's/^\tDLL Name: //p' |
        tr 'A-Z' 'a-z')
    if [ -z "$dlls" ]; then
        echo "FAIL: no DLL imports read from $program" >&2
        exit 1
    fi
    for dll in $dlls; do
        case $dll in
        kernel32.dll | user32.dll | gdi32.dll | winmm.dll | imm32.dll | ole32.dll | \
            oleaut32.dll | shell32.dll | version.dll | advapi32.dll | setupapi.dll | msvcrt.dll) ;;
        *)
            echo "FAIL: $program needs $dll, which the package does not hold" >&2
            exit 1
            ;;
        esac
    done
done
echo "ok: the packed programs import only Windows' own DLLs"
bash tests/windows/resources_test.sh "$out/pado/pado.exe" GUI
bash tests/windows/resources_test.sh "$out/pado/pado.com" CUI
bash tests/windows/console_test.sh "$wine" "$out/pado/pado.com"

# Each window test needs a Wine session started on its own display.
stopwine
bash tests/windows/window_test.sh "$bin/pado" "$root/build/pado-headless" "$root/build/pado-mkgame"
# A console window of pado.com's own, as Explorer would open.
stopwine
bash tests/windows/console_window_test.sh "$wine" "$out/pado/pado.com"
stopwine
bash tests/windows/desktop_test.sh "$wine" "$out/pado/pado.exe" "$root/build/pado-headless" \
    "$root/build/pado-mkgame" "$out/pado/pado-boxcontrols.exe"
stopwine
bash tests/windows/unicode_test.sh "$wine" "$out/pado/pado.com" "$out/pado/pado-table.exe" \
    "$root/build/pado-table" "$root/build/pado-headless" "$root/build/pado-mkgame"
