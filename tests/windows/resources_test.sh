#!/bin/bash
# What Windows reads from pado.exe or pado.com besides its code, as the
# mingw-w64 tools see it: the subsystem it was linked for (GUI, the desktop
# program without a console window, or CUI, the console program), an icon,
# version information whose numbers agree with each other and with the
# manifest and that names the file, and a well-formed manifest that runs it
# as the user, names Windows 10 and 11, and declares it aware of each
# monitor's scale.
#
#   resources_test.sh PROGRAM GUI|CUI
set -euo pipefail
exe=$1
subsystem=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

x86_64-w64-mingw32-objdump -p "$exe" >"$work/headers"
grep -q "Subsystem.*(Windows $subsystem)" "$work/headers" ||
    fail "$exe is not a Windows $subsystem program: $(grep Subsystem "$work/headers" | tail -n 1)"

x86_64-w64-mingw32-windres -i "$exe" -O rc >"$work/resources.rc"
grep -q 'RT_GROUP_ICON' "$work/resources.rc" || fail "no icon"

# The version: FILEVERSION a, b, c, d and the strings "a.b..." of the file,
# the product and the manifest's identity, all the same numbers.
numbers=$(sed -n 's/^ *FILEVERSION \([0-9]*\), \([0-9]*\), \([0-9]*\), \([0-9]*\)$/\1.\2.\3.\4/p' \
    "$work/resources.rc")
[ -n "$numbers" ] || fail "no version information"
grep -q "^ *PRODUCTVERSION ${numbers//./, }\$" "$work/resources.rc" || fail "product version differs"
for name in FileVersion ProductVersion; do
    text=$(sed -n "s/^ *VALUE \"$name\", \"\\(.*\\)\"\$/\\1/p" "$work/resources.rc")
    [ -n "$text" ] || fail "no $name"
    [ "$(echo "$text.0.0.0" | cut -d. -f1-4)" = "$numbers" ] || fail "$name $text is not $numbers"
done
grep -q 'VALUE "FileDescription", "pado - ' "$work/resources.rc" || fail "no description"
grep -q "VALUE \"OriginalFilename\", \"$(basename "$exe")\"" "$work/resources.rc" ||
    fail "the version information names another file"

# The manifest, from the resource's quoted lines back to its text.
sed -n '/RT_MANIFEST/,/^END/p' "$work/resources.rc" | sed -n 's/^  "\(.*\)"$/\1/p' |
    sed 's/""/"/g; s/\\n$//' >"$work/manifest.xml"
xmllint --noout "$work/manifest.xml" || fail "the manifest is not well-formed"
manifest=$(tr -s ' \n' ' ' <"$work/manifest.xml")
for expected in \
    "name=\"pado\" version=\"$numbers\"" \
    'requestedExecutionLevel level="asInvoker"' \
    'supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"' \
    '>true/pm</dpiAware>' \
    '>PerMonitorV2, PerMonitor</dpiAwareness>' \
    'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"'; do
    [[ $manifest == *"$expected"* ]] || fail "the manifest lacks $expected"
done
echo "Windows resources test passed: $(basename "$exe")"
