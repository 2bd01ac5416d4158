# Shared set-up of ./play and ./check: install what is missing, configure, build.
# Sourced, not run; the caller passes the lists it needs to install_packages.

set -euo pipefail

STARSHARDS_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# The build needs these on every machine (libcurl and nlohmann-json for sending a run to a
# score board, which a build without them leaves out).
STARSHARDS_BUILD_PACKAGES="g++ cmake ninja-build pkg-config libsdl1.2-dev libsdl-mixer1.2-dev \
    libcurl4-openssl-dev nlohmann-json3-dev"
# The score board, starshards-board (cmake/board.cmake): Asio and Beast, SQLite, libpq and
# nlohmann-json. A build without them leaves the board out.
STARSHARDS_BOARD_PACKAGES="libboost1.81-dev libsqlite3-dev libpq-dev nlohmann-json3-dev"
# And the whole suite these (./check, scripts/sdl12-compat.sh): clang's fuzzer and
# sanitizers, and the symbolizer that names the functions of a leak's stack, which the
# leak suppressions match (llvm-14 has the llvm-symbolizer-14 that clang 14's runtime
# runs); GoogleTest and Benchmark; the X server and its tools; ImageMagick with its
# SVG reader, which is only a recommendation of imagemagick; the sound readers;
# callgrind and its reading; and the validators of the installed desktop entry,
# metainfo and manual page; the board, the PostgreSQL server and nginx its cases run
# against, and openssl for their certificate.
STARSHARDS_TEST_PACKAGES="clang libclang-rt-14-dev llvm-14 libgtest-dev googletest \
    xvfb xauth xdotool x11-apps x11-utils imagemagick libmagickcore-6.q16-6-extra \
    xmp sox libx11-dev libbenchmark-dev \
    valgrind python3 desktop-file-utils appstream man-db groff-base libxml2-utils \
    $STARSHARDS_BOARD_PACKAGES postgresql-15 nginx openssl"
# And the browser build and its tests (scripts/web.sh): Emscripten with the parser its
# optimiser needs; the three engines the cases run in, Chromium, Firefox ESR and
# WebKitGTK (its MiniBrowser, driven through WebKitWebDriver, in an Xvfb); a sound
# server, whose silent output Firefox and WebKit need to start audio at all; npm,
# unless a Node.js of another source brings its own.
STARSHARDS_WEB_PACKAGES="emscripten node-acorn chromium firefox-esr webkit2gtk-driver \
    xvfb pulseaudio"
if ! command -v npm >/dev/null; then
    STARSHARDS_WEB_PACKAGES="$STARSHARDS_WEB_PACKAGES npm"
fi

# And the Debian package (scripts/deb.sh, which takes the files git tracks, and the fresh
# machine's run of its autopkgtest); the package's own build dependencies are those of
# debian/control.
STARSHARDS_DEB_PACKAGES="git dpkg-dev debhelper lintian autopkgtest"

missing_packages() {
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            printf '%s ' "$pkg"
        fi
    done
}

# as_root COMMAND...: the command as root, through sudo for anyone else.
as_root() {
    if [ "$(id -u)" -ne 0 ]; then
        sudo "$@"
    else
        "$@"
    fi
}

install_packages() {
    local missing
    missing="$(missing_packages "$@")"
    [ -z "$missing" ] && return 0
    echo "Installing: $missing" >&2
    as_root apt-get update -qq
    # shellcheck disable=SC2086
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >&2
}

# install_build_dependencies SOURCE_DIR: what the Build-Depends of SOURCE_DIR/debian/control
# name and this machine lacks.
install_build_dependencies() {
    (cd "$1" && dpkg-checkbuilddeps 2>/dev/null) && return 0
    echo "Installing the build dependencies of $1/debian/control" >&2
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -qq --no-install-recommends "$1" >&2
}

# configure DIR [cmake options...]: the first time, or again whenever options are given.
configure() {
    local dir="$1"
    shift
    if [ ! -f "$STARSHARDS_ROOT/$dir/build.ninja" ] || [ $# -gt 0 ]; then
        cmake -S "$STARSHARDS_ROOT" -B "$STARSHARDS_ROOT/$dir" -G Ninja "$@" >/dev/null
    fi
}

build() {
    cmake --build "$STARSHARDS_ROOT/$1"
}

# The npm packages of package-lock.json, whenever the lock file is newer than them.
install_node_modules() {
    local installed="$STARSHARDS_ROOT/node_modules/.package-lock.json"
    if [ ! -f "$installed" ] || [ "$STARSHARDS_ROOT/package-lock.json" -nt "$installed" ]; then
        (cd "$STARSHARDS_ROOT" && npm ci --ignore-scripts --no-audit --no-fund >&2)
    fi
}
