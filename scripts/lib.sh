# Shared by the scripts: installing Debian packages that are missing, and building.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

BUILD_PACKAGES="cmake ninja-build g++ qt6-base-dev libgl-dev fonts-dejavu-core"
TEST_PACKAGES="xvfb xauth xdotool x11-utils libx11-dev imagemagick strace e2fsprogs util-linux desktop-file-utils dbus at-spi2-core python3-pyatspi"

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
    echo "Installing ${missing[*]}" >&2
    apt-get update -q >&2 &&
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >&2 ||
        exit 1
}

# build DIR [CMAKE ARGS...]: configures and builds the project in DIR.
build() {
    local dir=$1
    shift
    cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null || exit 1
    cmake --build "$dir" || exit 1
}
