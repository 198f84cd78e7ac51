#!/bin/bash
# What a desktop finds of pado once it is installed: the menu entry, which
# starts `pado --choose` without a terminal (with the file it opens, if
# any, for the name file's type that the MIME file declares), the type
# itself as binary data, which GIO and mimetype give a name file of either
# case, the icon the entry names at every size of the hicolor theme, and
# the AppStream metainfo whose release is the installed program's version;
# desktop-file-validate and appstreamcli pass both files without a warning
# or a hint.
#
#   desktopfiles_test.sh PREFIX            the files under PREFIX (/usr for the package)
#   desktopfiles_test.sh --install BUILD   first `cmake --install BUILD` into a new prefix
set -euo pipefail
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
if [ "$1" = --install ]; then
    prefix=$(mktemp -d)
    trap 'rm -rf "$prefix"' EXIT
    cmake --install "$2" --prefix "$prefix" >/dev/null
else
    prefix=$1
fi
id=io.github.pado.Pado
desktop=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml

[ -f "$desktop" ] || fail "no $desktop"
for line in 'Exec=pado --choose %f' 'Terminal=false' "Icon=$id" 'Categories=Game;' \
    'MimeType=application/x-f1gp-names;' 'StartupNotify=true'; do
    grep -qx "$line" "$desktop" || fail "$desktop has no line $line"
done

mime=$prefix/share/mime/packages/$id.xml
[ -f "$mime" ] || fail "no $mime"
grep -q '<mime-type type="application/x-f1gp-names">' "$mime" || fail "$mime declares no name file type"
# A name file is binary data (names padded with NUL bytes), not text: a
# kind of text would have text editors offered for it.
grep -q '<sub-class-of type="application/octet-stream"/>' "$mime" ||
    fail "$mime does not declare the type as binary data"
! grep -q 'text/' "$mime" || fail "$mime makes the name file a kind of text"
# The shared-mime-info's own check of the file, where it is installed.
if command -v xmllint >/dev/null && [ -f /usr/share/mime/packages/freedesktop.org.xml ]; then
    xmllint --noout "$mime" || fail "$mime is not well-formed"
fi
if command -v update-mime-database >/dev/null; then
    # A data directory of the type alone, searched before the system's,
    # which holds the types it names (application/octet-stream).
    data=$prefix/mime-check
    mkdir -p "$data"
    cp -r "$prefix/share/mime" "$data/mime"
    # (It notes on its output that the directory is not the desktop's.)
    out=$(update-mime-database "$data/mime" 2>&1) || fail "update-mime-database: $out"
    grep -qx 'application/x-f1gp-names' "$data/mime/types" ||
        fail "update-mime-database does not know the type: $out"
    grep -qx '50:application/x-f1gp-names:\*.nam' "$data/mime/globs2" ||
        fail "the type's glob, at the default weight: $(cat "$data/mime/globs2")"
    # What a desktop's programs name a name file of DOS's upper-case name or
    # of a lower-case one, holding the NUL bytes of its padding: GIO, which
    # GNOME's file manager asks, and mimetype, which xdg-mime and xdg-open
    # ask on other desktops. The system's own data directories come after
    # this one.
    printf 'Fenno Quarrington\0\0\0\0\0\0\0Cato Calloway-Vex\0\0' >"$data/names.nam"
    cp "$data/names.nam" "$data/NAMES.NAM"
    dirs=$data:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}
    for file in "$data/names.nam" "$data/NAMES.NAM"; do
        if command -v gio >/dev/null; then
            type=$(XDG_DATA_DIRS=$dirs XDG_DATA_HOME=$data/none gio info -a standard::content-type "$file" |
                sed -n 's/^ *standard::content-type: //p')
            [ "$type" = application/x-f1gp-names ] || fail "GIO takes $file for '$type'"
        fi
        if command -v mimetype >/dev/null; then
            type=$(XDG_DATA_DIRS=$dirs XDG_DATA_HOME=$data/none mimetype --brief "$file")
            [ "$type" = application/x-f1gp-names ] || fail "mimetype takes $file for '$type'"
        fi
    done
    rm -rf "$data"
fi

for size in 16 24 32 48 64 128 256; do
    icon=$prefix/share/icons/hicolor/${size}x$size/apps/$id.png
    [ -f "$icon" ] || fail "no $icon"
    # The PNG header's width and height, each four bytes from byte 16 on.
    read -r width height < <(od -An -tu1 -j16 -N8 "$icon" |
        awk '{ print ($1 * 2^24 + $2 * 2^16 + $3 * 2^8 + $4), ($5 * 2^24 + $6 * 2^16 + $7 * 2^8 + $8) }')
    [ "$width x $height" = "$size x $size" ] || fail "$icon is $width x $height"
done

# The read-me is the user's: how to start and use pado, not how to build it.
readme=$prefix/share/doc/pado/README.md
[ -f "$readme" ] || fail "no $readme"
for heading in '## Starting pado' '## The editor' '## Keys' '## Saves and the backup' '## pado-table'; do
    grep -qx "$heading" "$readme" || fail "$readme has no section $heading"
done
! grep -qE '^## (Set-up|Installing)|cmake ' "$readme" || fail "$readme is the repository's README"

[ -f "$metainfo" ] || fail "no $metainfo"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $id.desktop"
version=$("$prefix/bin/pado" --version | sed -n 's/^pado //p')
grep -q "<release version=\"$version\" date=\"[0-9-]*\"/>" "$metainfo" ||
    fail "the metainfo has no release $version"

# Any word from desktop-file-validate is an error, a warning or a hint.
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate: $out"
# appstreamcli fails on errors; its warnings are W: lines.
out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli: $out"
if grep -q '^[EW]:' <<<"$out"; then
    fail "appstreamcli: $out"
fi
echo "desktop files under $prefix: entry, name file type, icons at 16 to 256 pixels, metainfo of $version; both validators pass"
