# Shared by the scripts, the benchmark and the test harness: installing Debian packages
# that are missing, building, and a private X server.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# A script that stops on a failed command (set -e) says which command, and where, as it
# stops; it never ends without a word.
if [[ $- == *e* ]]; then
    set -E
    trap 'echo "${0##*/}: stopped at line $LINENO: \"$BASH_COMMAND\" failed (status $?)" >&2' ERR
fi

# Qt's translation tools (lupdate, lrelease) compile the catalogues into the program; the
# program asks the X server itself (libxcb) whether a window manager runs.
BUILD_PACKAGES="cmake ninja-build g++ qt6-base-dev qt6-base-private-dev libgl-dev libxcb1-dev fonts-dejavu-core qt6-tools-dev qt6-l10n-tools"
# What the unit tests need beyond the build: Qt's own catalogues and a font for Chinese,
# Japanese and Korean (the window is tested in every shipped language), and the tools that
# set a file's attributes and access lists.
UNIT_PACKAGES="qt6-translations-l10n fonts-wqy-microhei acl e2fsprogs"
# The one clang-format that checks the sources' format, wherever it is checked: Debian
# 12's. Where this machine offers no such clang-format, the format is checked in the
# Debian 12 root (scripts/format).
FORMAT_VERSION=14
FORMAT_PACKAGES=clang-format-$FORMAT_VERSION
FORMAT_RELEASE=12
# Packing the .deb: CPack's dpkg tools, po2debconf for the debconf question, Python for
# its bill of materials, which reads the version of each package the .deb depends on
# from this machine (Qt's catalogues among them), and git for the last commit's time,
# every time in a reproducible package.
PACKAGE_PACKAGES="dpkg-dev file po-debconf python3 qt6-translations-l10n git"
# The end-to-end, fault and system tests: desktops, a screen reader, lintian, accounts.
TEST_PACKAGES="$UNIT_PACKAGES $PACKAGE_PACKAGES diffoscope-minimal python3-jsonschema clang lintian python3-gi openbox icewm wmctrl weston xwayland qt6-wayland xvfb xauth xdotool x11-utils libx11-dev imagemagick strace util-linux desktop-file-utils dbus at-spi2-core python3-pyatspi orca speech-dispatcher espeak-ng fluxbox kwin-x11 kwin-style-breeze adduser passwd"
# The Windows build, made and tested in the root of WINDOWS_RELEASE (scripts/stage-debian
# N windows): MinGW-w64, Qt's source package unpacked with Debian's patches (dpkg-dev) and
# built with the root's Qt tools of the same version, Qt's own catalogues of that release
# built in; the installer (wixl, msitools, signed with osslsigncode) and the tests under
# Wine; the SBOMs checked with jsonschema.
WINDOWS_PACKAGES="qt6-translations-l10n qt6-base-dev-tools g++-mingw-w64-x86-64-posix dpkg-dev wine64 fonts-wine xz-utils wixl msitools osslsigncode openssl python3 python3-olefile python3-jsonschema"
WINDOWS_RELEASE=13
# SPDX's own validator of bills of materials (python3-spdx-tools), which Debian has only
# from the release after WINDOWS_RELEASE: its root takes that one package from there, its
# dependencies from its own release.
SPDX_TOOLS_CODENAME=forky
SPDX_TOOLS_PACKAGE=python3-spdx-tools
ROOT_PACKAGES="mmdebstrap iproute2 util-linux"

# The Debian releases the suite serves, each as NUMBER:CODENAME: each has a throwaway root
# (scripts/stage-debian NUMBER), where the tests that change a machine run.
DEBIAN_RELEASES="12:bookworm 13:trixie"
# The release the .deb is built on: the oldest, so that it installs on each.
DEB_RELEASE=12
# The release before this one, as VERSION COMMIT: the upgrade a lab makes starts from its
# .deb, built from that commit on DEB_RELEASE once and kept in the cache.
PREVIOUS_RELEASE="1.2.0 f6d32ffd100450de69ae30ec45cabc7b8c71c34c"
# The cache outside the clone: the Debian roots and the Qt for Windows, made once.
CACHE=${VERLOOM_CACHE:-/var/cache/verloom}
# Inside a throwaway root this file exists: the tests that change a machine run only there.
THROWAWAY_MARK=/.verloom-throwaway-root

# need_packages PKG...: installs the packages that are not installed yet (as root with
# apt-get); otherwise prints the command that would and stops.
need_packages() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q '^install ok installed' ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages. Install them with:" >&2
        echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing ${#missing[@]} Debian packages with apt-get (a few minutes on a fresh machine): ${missing[*]}" >&2
    apt-get update -q >&2 &&
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >&2 ||
        exit 1
}

# newer_source PACKAGE VERSION: prints the newest revision of the source package PACKAGE
# that apt knows (nothing where it knows none), and says on stderr, without failing,
# where it is newer than VERSION: a security fix may wait in it.
newer_source() {
    local newest="" version
    for version in $(apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/ {print $2}'); do
        { [ -z "$newest" ] || dpkg --compare-versions "$version" gt "$newest"; } && newest=$version
    done
    if [ -n "$newest" ] && dpkg --compare-versions "$newest" gt "$2"; then
        echo "build-qt-windows: Debian offers $1 $newest, newer than the $2 named here: it may carry a security fix; name it in scripts/build-qt-windows and rebuild" >&2
    fi
    echo "$newest"
}

# format_here: this machine checks the format itself (it runs the release that offers
# clang-format FORMAT_VERSION, or has it already).
format_here() {
    command -v "clang-format-$FORMAT_VERSION" >/dev/null || [ "$(host_release)" = "$FORMAT_RELEASE" ]
}

# debian_mirror [APT]: the Debian mirror this machine's apt uses, the first named in
# Debian's sources in either place and format (debian.sources, or sources.list as on
# machines upgraded from older releases and in mmdebstrap's roots), or else Debian's own.
# APT: apt's folder of settings (/etc/apt).
debian_mirror() {
    local mirror apt=${1:-/etc/apt}
    mirror=$(cat "$apt/sources.list.d/debian.sources" "$apt/sources.list" 2>/dev/null |
        awk '/^[[:space:]]*URIs:/ { for (i = 2; i <= NF; i++) print $i }
             /^[[:space:]]*deb[[:space:]]/ { for (i = 2; i <= NF; i++) if ($i !~ /^\[|\]$|=/) { print $i; break } }' |
        grep -v -m 1 -e '-security' -e '^cdrom:' || true)
    echo "${mirror:-http://deb.debian.org/debian}"
}

# hold_lock VAR FILE shared|exclusive WHAT: takes the lock FILE (flock) on a descriptor of
# its own, whose number goes into VAR, shared with other holders or alone; where another
# run holds it the other way, says that it waits, and for what (WHAT: what the other run
# does), then waits. The lock goes when this process and its children have closed it.
hold_lock() {
    local fd mode=-s
    [ "$3" = exclusive ] && mode=-x
    if [ -z "${!1:-}" ]; then
        exec {fd}>>"$2"
        printf -v "$1" %s "$fd"
    fi
    fd=${!1}
    flock -n "$mode" "$fd" && return 0
    echo "${0##*/}: waiting for another run on this machine, which $4 ($2)" >&2
    flock "$mode" "$fd"
}

# codename NUMBER: the codename of the Debian release NUMBER, or nothing.
codename() {
    local release
    for release in $DEBIAN_RELEASES; do [ "${release%%:*}" = "$1" ] && echo "${release#*:}"; done
    return 0
}
# host_release: the Debian release this machine runs (its number), or nothing.
host_release() { (. /etc/os-release 2>/dev/null && [ "${ID:-}" = debian ] && echo "${VERSION_ID:-}"); }

# copy_sources DIR: copies the sources as git knows them (committed or not) into DIR;
# without a repository (a copy in a Debian root), every file but the builds' and dist/.
copy_sources() {
    (cd "$ROOT" && { git ls-files -z --cached --others --exclude-standard 2>/dev/null ||
        find . -path ./build\* -prune -o -path ./dist -prune -o -path ./.git -prune -o -type f -print0; } |
        xargs -0 -I{} sh -c 'test -e "$1" && printf "%s\0" "$1"' _ {} | tar --null -T - -cf -) |
        tar -xf - -C "$1"
}

# build DIR [CMAKE ARGS...]: configures and builds the project in DIR.
build() {
    local dir=$1
    shift
    cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null || exit 1
    cmake --build "$dir" || exit 1
}

# build_for_windows DIR: verloom.exe, its program folder and its tests, cross-built into DIR
# against the Qt for Windows (made once per machine); only in the Windows release's root.
build_for_windows() {
    local qt
    qt=$("$ROOT/scripts/build-qt-windows" | tail -n 1)
    build "$1" -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON \
        -DCMAKE_CROSSCOMPILING_EMULATOR=/usr/lib/wine/wine64
}

# start_xvfb DIR WxHxD: starts Xvfb on a free display number (its FIFO and log in DIR),
# exports DISPLAY and sets XVFB_PID once it answers a client (returns 1 where it never
# does).
start_xvfb() {
    local fifo=$1/displayfd number
    mkfifo "$fifo"
    # -noreset: as its last client goes, an X server otherwise resets, and drops a client
    # that connected meanwhile; a window manager started just after the check below had
    # answered once ended with "Couldn't connect to XServer".
    Xvfb -displayfd 3 -screen 0 "$2" -nolisten tcp -noreset 3>"$fifo" 2>"$1/xvfb.log" &
    XVFB_PID=$!
    read -r -t 20 number <"$fifo" || { echo "Xvfb did not start" >&2; cat "$1/xvfb.log" >&2; exit 1; }
    export DISPLAY=:$number
    # Up once it answers a client, not merely once it has named its display.
    for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.1; done
    echo "Xvfb at $DISPLAY answers no client: $(tail -n 5 "$1/xvfb.log" | tr '\n' ' ')" >&2
    return 1
}

# window_geometry WINDOW: prints "X Y WIDTH HEIGHT" of a window on the screen.
window_geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /Width/ {w=$NF} /Height/ {h=$NF} END {print x, y, w, h}'
}
