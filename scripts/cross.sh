#!/usr/bin/env bash
# Cross-builds the library and the unit tests for another Debian architecture and runs them under qemu.
#
# Usage: scripts/cross.sh ARCH [state]
#   ARCH: mipsel (the handheld's CPU) or s390x (big-endian). The build lies in
#   build-cross/ARCH/build. With "state", only the saved-game tests are built
#   and run (./check does that for s390x).
#
# Exits with 77, after saying so, when the architecture's packages cannot be had.
#
# The cross compiler and qemu are installed as host packages. The target's SDL,
# SDL_mixer and GoogleTest are Debian's packages of that architecture, but they
# are unpacked into build-cross/ARCH/sysroot instead of being installed: the
# target architecture has no security updates, so its shared libraries could not
# be installed beside the host's newer ones of the same name.
source "$(dirname "$0")/bootstrap.sh"

usage() {
    echo "Usage: $0 mipsel|s390x [state]" >&2
    exit 2
}

[ $# -ge 1 ] && [ $# -le 2 ] || usage
arch="$1"
case "$arch" in
    mipsel | s390x) triple="$arch-linux-gnu" ;;
    *) usage ;;
esac
only_state=""
case "${2-}" in
    "") ;;
    state) only_state=1 ;;
    *) usage ;;
esac

unavailable() {
    echo "SKIPPED: the $arch cross build and its tests: $1" >&2
    exit 77
}

top="$STARSHARDS_ROOT/build-cross/$arch"
sysroot="$top/sysroot"
debs="$top/debs"

# What the build links and what those libraries need at run time; the C and C++
# runtime come with the cross compiler, and the SDL 2 based build of SDL 1.2
# is an alternative that the classic library makes unnecessary.
TARGET_DEV_PACKAGES="libsdl1.2-dev libsdl-mixer1.2-dev libgtest-dev"
TARGET_RUNTIME_ROOTS="libsdl1.2debian libsdl-mixer1.2"
FROM_CROSS_COMPILER="libc6 libgcc-s1 libstdc++6 gcc-12-base"
NOT_NEEDED="libsdl1.2-compat libsdl1.2-compat-shim"

runtime_closure() {
    local pkg
    local roots=()
    for pkg in $TARGET_RUNTIME_ROOTS; do
        roots+=("$pkg:$arch")
    done
    apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts \
            --no-breaks --no-replaces --no-enhances "${roots[@]}" |
        sed -n "s/^\([a-z0-9][a-z0-9.+-]*\):$arch\$/\1/p" | sort -u
}

target_packages() {
    local skip=" $FROM_CROSS_COMPILER $NOT_NEEDED "
    local pkg
    for pkg in $TARGET_DEV_PACKAGES $(runtime_closure); do
        case "$skip" in
            *" $pkg "*) ;;
            *) echo "$pkg" ;;
        esac
    done
}

# Fetches the target's packages with apt-get download and unpacks them; done
# once, kept until build-cross/ARCH is removed.
fill_sysroot() {
    if [ -f "$sysroot/.complete" ]; then
        return 0
    fi
    if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
        echo "Adding the package architecture $arch" >&2
        as_root dpkg --add-architecture "$arch"
        as_root apt-get update -qq
    elif ! apt-cache show "libsdl1.2-dev:$arch" >/dev/null 2>&1; then
        as_root apt-get update -qq
    fi
    local packages=()
    local pkg
    for pkg in $(target_packages); do
        packages+=("$pkg:$arch")
    done
    rm -rf "$sysroot" "$debs"
    mkdir -p "$sysroot" "$debs"
    echo "Fetching ${#packages[@]} packages for $arch" >&2
    (cd "$debs" && apt-get download -qq "${packages[@]}" 2>&1 | grep -v 'unsandboxed' >&2 || true)
    local got
    got=$(find "$debs" -name '*.deb' | wc -l)
    if [ "$got" -ne "${#packages[@]}" ]; then
        echo "Fetched $got of ${#packages[@]} packages for $arch" >&2
        return 1
    fi
    local deb
    for deb in "$debs"/*.deb; do
        dpkg-deb -x "$deb" "$sysroot" || return 1
    done
    touch "$sysroot/.complete"
}

install_packages cmake ninja-build pkg-config "g++-$triple" qemu-user-static ||
    unavailable "its cross compiler or qemu could not be installed"
fill_sysroot || unavailable "Debian's $arch packages of SDL, SDL_mixer and GoogleTest could not be fetched"

# The cross build has no X server of its target: its suite is the unit tests.
cmake -S "$STARSHARDS_ROOT" -B "$top/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$STARSHARDS_ROOT/cmake/toolchain-$arch.cmake" \
    -DSTARSHARDS_TESTS=ON >/dev/null
cd "$top/build"
if [ -n "$only_state" ]; then
    cmake --build . --target state_test
    exec ctest --output-on-failure --timeout 600 -j"$(nproc)" -R '^State'
fi
cmake --build .
exec ctest --output-on-failure --timeout 600 -j"$(nproc)"
