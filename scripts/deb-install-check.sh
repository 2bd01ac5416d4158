#!/usr/bin/env bash
# Installs the packages that scripts/deb.sh made with apt, the game and its score board,
# runs their autopkgtest on them, purges them, and checks that no file of them is left. It changes the
# machine it runs on: scripts/fresh-machine.sh runs it, as root, in its new system.
#
# Usage (as root): scripts/deb-install-check.sh [DEB_DIR]
#   DEB_DIR   the folder deb.sh made (default: STARSHARDS_DEB_DIR, or deb.sh's default)
source "$(dirname "$0")/bootstrap.sh"

die() {
    echo "deb-install-check: $*" >&2
    exit 1
}

[ "$(id -u)" -eq 0 ] || die "needs root, for apt-get install and purge"
dir="$(realpath "${1:-${STARSHARDS_DEB_DIR:-$STARSHARDS_ROOT-deb}}")"
arch="$(dpkg --print-architecture)"
debs=("$dir"/starshards_*_"$arch".deb)
boards=("$dir"/starshards-board_*_"$arch".deb)
dscs=("$dir"/starshards_*.dsc)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || die "$dir: not one starshards_*_$arch.deb"
[ ${#boards[@]} -eq 1 ] && [ -f "${boards[0]}" ] || die "$dir: not one starshards-board_*_$arch.deb"
[ ${#dscs[@]} -eq 1 ] && [ -f "${dscs[0]}" ] || die "$dir: not one starshards_*.dsc"
packages="starshards starshards-board"
for package in $packages; do
    ! dpkg-query -W "$package" >/dev/null 2>&1 || die "$package is installed already: purge it first"
done

install_packages autopkgtest

echo "deb-install-check: apt-get install ${debs[0]} ${boards[0]}" >&2
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${debs[0]}" "${boards[0]}"
# shellcheck disable=SC2086
files="$(dpkg-query -L $packages)"

# -B: the tests run on the package installed above, not on one built again.
status=0
rm -rf --one-file-system "$dir/autopkgtest"
autopkgtest -B -o "$dir/autopkgtest" "${dscs[0]}" -- null || status=$?
[ "$status" -eq 0 ] || echo "deb-install-check: autopkgtest failed, status $status (its output: $dir/autopkgtest)" >&2

echo "deb-install-check: apt-get purge $packages" >&2
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive apt-get purge -y -q $packages
for package in $packages; do
    ! dpkg-query -W "$package" >/dev/null 2>&1 || die "dpkg still knows $package after the purge"
done

# A directory may stay where another package owns it too, or holds its files.
left=0
while IFS= read -r path; do
    [ "$path" != /. ] || continue
    [ -e "$path" ] || [ -L "$path" ] || continue
    if [ -d "$path" ] && [ ! -L "$path" ] && dpkg-query -S "$path" >/dev/null 2>&1; then
        continue
    fi
    # A directory that still holds others' files, such as /lib, a link to /usr/lib on a
    # merged /usr, which the unit's path names.
    if [ -d "$path" ] && [ -n "$(ls -A "$path")" ]; then
        continue
    fi
    echo "deb-install-check: left after the purge: $path" >&2
    left=1
done <<<"$files"
[ "$left" -eq 0 ] || status=1
[ "$left" -eq 0 ] && echo "deb-install-check: the purge left none of the packages' $(wc -l <<<"$files") paths"

[ "$status" -eq 0 ] || die "FAIL"
echo "deb-install-check: PASS"
