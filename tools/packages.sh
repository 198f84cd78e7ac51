# Installs the Debian packages named in $@ that are missing (as root, with apt-get).
# Sourced by the demo and test scripts.
installpackages() {
    missing=""
    for package in "$@"; do
        dpkg -s "$package" >/dev/null 2>&1 || missing="$missing $package"
    done
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" != 0 ]; then
        echo "missing packages:$missing (run as root, or install them)" >&2
        return 1
    fi
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
}

buildpackages="cmake ninja-build g++ pkg-config libsdl2-dev libpng-dev libdbus-1-dev libx11-dev libgtest-dev libxlsxwriter-dev libzip-dev libexpat1-dev"
# The benchmarks and timing tools (bench/, -DPADO_BENCH=ON), which the build
# matrix builds so that their recipe in doc/DEVELOPING.md keeps working.
benchpackages="libbenchmark-dev"
# The Debian package: CPack finds the libraries with dpkg-shlibdeps (dpkg-dev),
# which looks at the programs with file; lintian checks the result, and
# faketime gives a build another day (tools/package-reproduce.sh).
packagepackages="cmake ninja-build g++ pkg-config libsdl2-dev libpng-dev libdbus-1-dev libx11-dev libxlsxwriter-dev libzip-dev libexpat1-dev dpkg-dev file lintian faketime"
# The installed package's test (tools/package-test.sh): a window under Xvfb,
# the manual pages, the desktop's validators, and what GIO, xdg-mime and
# xdg-open (through mimetype) make of a name file.
packagetestpackages="xvfb xauth xdotool man-db desktop-file-utils appstream xdg-utils libglib2.0-bin libfile-mimeinfo-perl"
# The tools pado-table's dialect and round-trip tests read its tables back
# through (tests/table_dialects.py, tests/table_roundtrip.py; python3-uno lets
# the latter drive LibreOffice); without them those cases are skipped and named.
# setfacl and getfacl (acl) give an export's output an access list to keep;
# gdb holds a run of pado-table at a breakpoint while others run beside it.
tablepackages="python3 python3-pandas python3-openpyxl python3-uno libreoffice-calc-nogui gnumeric unzip acl gdb"
# The web page: Emscripten builds it; the browser tests drive Debian's
# Chromium through its driver with Selenium, and compare with pado-headless;
# wsproto speaks to the browser's DevTools to count what a visit downloads;
# strace cuts a desktop save short to leave its journal for the page.
webpackages="cmake ninja-build emscripten node-terser"
webtestpackages="chromium chromium-driver python3-selenium python3-png python3-wsproto strace"
