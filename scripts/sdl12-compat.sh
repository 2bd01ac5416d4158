#!/usr/bin/env bash
# Builds against sdl12-compat (SDL 1.2 on SDL 2) and runs the whole suite with it loaded.
#
# Usage: scripts/sdl12-compat.sh
#
# Debian's libsdl1.2-compat installs beside classic SDL 1.2.15, in a directory
# of its own; its -dev package conflicts with libsdl1.2-dev, so it is not
# installed but unpacked into build-compat/prefix, together with SDL_mixer's
# header, and pkg-config is pointed there. The builds in build-compat/ (g++
# with the tests, clang++ with the fuzz target) compile against its headers and
# link its library; the suite runs with its directory first on the library
# path, so that SDL_mixer, which links SDL 1.2 by the same name, takes it too.
source "$(dirname "$0")/bootstrap.sh"

install_packages $STARSHARDS_BUILD_PACKAGES $STARSHARDS_TEST_PACKAGES libsdl1.2-compat

multiarch="$(gcc -print-multiarch)"
compat_lib_dir="/usr/lib/$multiarch/sdl12-compat"
top="$STARSHARDS_ROOT/build-compat"
prefix="$top/prefix"
pc_dir="$top/pkgconfig"

# Once; kept until build-compat is removed.
make_prefix() {
    if [ -f "$prefix/.complete" ]; then
        return 0
    fi
    rm -rf "$prefix" "$pc_dir" "$top/debs"
    mkdir -p "$prefix" "$pc_dir" "$top/debs"
    (cd "$top/debs" && apt-get download -qq libsdl1.2-compat-dev 2>&1 | grep -v 'unsandboxed' >&2 || true)
    dpkg-deb -x "$top"/debs/libsdl1.2-compat-dev_*.deb "$prefix"
    cp "/usr/include/SDL/SDL_mixer.h" "$prefix/usr/include/SDL/"
    # The -dev package's library link leads to the runtime package's file.
    ln -sf "$compat_lib_dir/libSDL-1.2.so.0" "$prefix/usr/lib/$multiarch/libSDL-1.2.so.0"
    sed "s|^prefix=.*|prefix=$prefix/usr|; s|^libdir=.*|libdir=\${prefix}/lib/$multiarch|; s|^includedir=.*|includedir=\${prefix}/include|" \
        "$prefix/usr/lib/$multiarch/pkgconfig/sdl12_compat.pc" >"$pc_dir/sdl.pc"
    sed "s|^includedir=.*|includedir=$prefix/usr/include|" \
        "/usr/lib/$multiarch/pkgconfig/SDL_mixer.pc" >"$pc_dir/SDL_mixer.pc"
    touch "$prefix/.complete"
}

make_prefix
export PKG_CONFIG_PATH="$pc_dir"

configure build-compat/clang -DCMAKE_CXX_COMPILER=clang++ -DSTARSHARDS_FUZZERS=ON
build build-compat/clang
configure build-compat/build -DSTARSHARDS_TESTS=ON \
    -DSTARSHARDS_CLANG_BUILD="$top/clang"
build build-compat/build

# Compiled with compat's headers (they name version 1.2.60), not classic's.
if ! grep -q "^SDL_INCLUDE_DIRS:INTERNAL=.*$prefix/usr/include/SDL" "$top/build/CMakeCache.txt"; then
    echo "build-compat/build does not use sdl12-compat's headers" >&2
    exit 1
fi

export LD_LIBRARY_PATH="$compat_lib_dir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"

# The program really runs on it: its library in the process's own map.
check_loaded() {
    local home
    home="$(mktemp -d)"
    (cd "$STARSHARDS_ROOT" && HOME="$home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
        exec "$top/build/starshards" --nosound) &
    local pid=$!
    local found=""
    for _ in $(seq 50); do
        if grep -q "$compat_lib_dir/libSDL-1.2.so" "/proc/$pid/maps" 2>/dev/null &&
            grep -q "libSDL2-2.0.so" "/proc/$pid/maps" 2>/dev/null; then
            found=1
            break
        fi
        sleep 0.1
    done
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    rm -rf "$home"
    if [ -z "$found" ]; then
        echo "the program did not load $compat_lib_dir/libSDL-1.2.so.0 and SDL 2" >&2
        exit 1
    fi
    echo "The program runs on $(readlink -f "$compat_lib_dir/libSDL-1.2.so.0")" >&2
}
check_loaded

cd "$top/build"
exec ctest --output-on-failure --timeout 300 -j"$(nproc)"
