#!/bin/sh
# Builds the Debian package build-package/pado_VERSION_ARCH.deb with CPack,
# compiled with Debian's packaging flags (dpkg-buildflags, all hardening on),
# and checks it with lintian, which must report no error and no warning.
# The same source gives the same package, byte for byte, on any day
# (tools/package-reproduce.sh checks it).
#
# The maintainer is "the pado developers" unless DEBFULLNAME and DEBEMAIL
# name someone else, as for Debian's own packaging tools.
set -eu
cd "$(dirname "$0")/.."
. tools/packages.sh
installpackages $packagepackages

out=build-package
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# CMake has no variable for the preprocessor's flags; they go with the
# compiler's. The build type "None" adds nothing of its own to them.
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CXXFLAGS LDFLAGS
set -- -DCMAKE_BUILD_TYPE=None -DPADO_TESTS=OFF
if [ -n "${DEBFULLNAME:-}" ] && [ -n "${DEBEMAIL:-}" ]; then
    set -- "$@" "-DPADO_MAINTAINER=$DEBFULLNAME <$DEBEMAIL>"
fi
# A fresh directory: CMake takes the flags only when it first configures.
rm -rf "$out"
cmake -S . -B "$out" -G Ninja "$@" >/dev/null
cmake --build "$out"
# The files in the package and its archives are dated as the changelog's
# entry is, by the version's release (Debian's SOURCE_DATE_EPOCH), so that
# the package built from the same source is the same on any day; a
# SOURCE_DATE_EPOCH given from outside is kept.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$out/changelog" -S Timestamp)
    export SOURCE_DATE_EPOCH
fi
(cd "$out" && cpack -G DEB >cpack.log 2>&1) || {
    cat "$out/cpack.log" >&2
    exit 1
}

package=$(ls "$out"/pado_*.deb)
dpkg-deb --info "$package"
# Running as root is what CI does; lintian's remark about it is dropped.
status=0
lintian --fail-on error,warning --display-info "$package" >"$out/lintian.log" 2>&1 || status=$?
grep -v 'running with root privileges' "$out/lintian.log" || true
if [ "$status" != 0 ]; then
    echo "lintian reports errors or warnings for $package" >&2
    exit 1
fi
echo "built $package"
