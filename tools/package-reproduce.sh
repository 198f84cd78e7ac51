#!/bin/sh
# Builds the Debian package twice with tools/package.sh, on two days years
# apart as the build's clock has it (faketime), and checks that the two are
# the same byte for byte, with the metainfo's release and the changelog
# dated by the version's release date (PADO_RELEASE_DATE in CMakeLists.txt),
# not by the day of either build. The second package stays in build-package/.
set -eu
cd "$(dirname "$0")/.."
. tools/packages.sh
installpackages $packagepackages

release=$(sed -n 's/^set(PADO_RELEASE_DATE \([0-9-]*\))$/\1/p' CMakeLists.txt)
if [ -z "$release" ]; then
    echo "CMakeLists.txt sets no PADO_RELEASE_DATE" >&2
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

days="2029-02-28 2033-10-03"
for day in $days; do
    # A SOURCE_DATE_EPOCH from outside would date both builds alike whatever
    # their clock said.
    env -u SOURCE_DATE_EPOCH faketime "$day 12:00:00" sh tools/package.sh >"$work/$day.log" 2>&1 || {
        cat "$work/$day.log" >&2
        fail "the package build dated $day"
    }
    package=$(basename build-package/pado_*.deb)
    cp "build-package/$package" "$work/$day.deb"
    dpkg-deb -x "$work/$day.deb" "$work/$day"
    metainfo=$work/$day/usr/share/metainfo/io.github.pado.Pado.metainfo.xml
    grep -q "<release version=\"[0-9.]*\" date=\"$release\"/>" "$metainfo" ||
        fail "the metainfo built on $day: $(grep '<release ' "$metainfo")"
    changelog=$(zcat "$work/$day/usr/share/doc/pado/changelog.gz" | dpkg-parsechangelog -l - -S Date)
    [ "$changelog" = "$(date -u -d "$release" '+%a, %d %b %Y %H:%M:%S +0000')" ] ||
        fail "the changelog built on $day is dated $changelog"
done

set -- $days
first=$work/$1
second=$work/$2
cmp "$first/usr/share/metainfo/io.github.pado.Pado.metainfo.xml" \
    "$second/usr/share/metainfo/io.github.pado.Pado.metainfo.xml" ||
    fail "the metainfo of the builds on $1 and $2 differ"
if ! cmp -s "$first.deb" "$second.deb"; then
    echo "---- what differs within the packages built on $1 and $2:" >&2
    diff -r "$first" "$second" >&2 || true
    dpkg-deb --fsys-tarfile "$first.deb" | tar tv --full-time >"$first.list"
    dpkg-deb --fsys-tarfile "$second.deb" | tar tv --full-time >"$second.list"
    diff "$first.list" "$second.list" >&2 || true
    fail "the packages built on $1 and $2 differ"
fi
echo "package reproduced: $package built on $1 and on $2 is the same, byte for byte, released $release"
