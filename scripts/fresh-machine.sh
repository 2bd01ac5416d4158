#!/usr/bin/env bash
# Proves the two-command set-up on a new machine: makes a minimal Debian 12 in a
# directory, and there, as root on a clean clone of this repository's current
# commit, runs `./play --version` and then `bash .ci/run`, as CI does; then
# installs the Debian package that run built with apt, runs its autopkgtest,
# purges it and checks that nothing of it is left (scripts/deb-install-check.sh).
#
# Usage (as root): scripts/fresh-machine.sh
#   STARSHARDS_FRESH_DIR   where the system is made, anew on every run
#                          (default /var/tmp/starshards-fresh); left there
#                          afterwards, unmounted, for a look at a failure
#   STARSHARDS_FRESH_CACHE where debootstrap's tarball of packages is kept, so
#                          that a second run downloads none of them
#                          (default /var/cache/starshards-fresh; remove the
#                          tarball for a newer base system)
#
# Exits with 0 when all three pass. Not part of ./check: it downloads and
# installs every package and builds the game five times, some eleven minutes on 15 cores.
source "$(dirname "$0")/bootstrap.sh"

die() {
    echo "fresh-machine: $*" >&2
    exit 2
}

[ "$(id -u)" -eq 0 ] || die "needs root, for debootstrap, mount and chroot"

fresh="$(realpath -m "${STARSHARDS_FRESH_DIR:-/var/tmp/starshards-fresh}")"
cache="$(realpath -m "${STARSHARDS_FRESH_CACHE:-/var/cache/starshards-fresh}")"
# The system's root is a folder of its own, so that the marker beside it says
# the directory is ours to empty.
root="$fresh/root"
marker="$fresh/.made-by-starshards-fresh-machine"

inside() {
    case "$2/" in "$1"/*) return 0 ;; esac
    return 1
}
for dir in "$fresh" "$cache"; do
    [ "$dir" != / ] || die "will not use / as its directory"
    if inside "$STARSHARDS_ROOT" "$dir" || inside "$dir" "$STARSHARDS_ROOT"; then
        die "$dir: must lie outside the repository $STARSHARDS_ROOT"
    fi
done
! inside "$fresh" "$cache" || die "$cache: the cache must lie outside $fresh, which each run empties"

# The mirror of the host's own sources, those of bookworm proper (not of its
# security updates).
sources=/etc/apt/sources.list.d/debian.sources
[ -f "$sources" ] || die "$sources: missing"
mirror="$(awk '/^[[:space:]]*$/ { uri = ""; suites = "" }
    /^URIs:/ { uri = $2 }
    /^Suites:/ { suites = $0 " " }
    uri != "" && suites ~ /[[:space:]]bookworm[[:space:]]/ { print uri; exit }' "$sources")"
[ -n "$mirror" ] || die "$sources: names no mirror of bookworm"

commit="$(git -C "$STARSHARDS_ROOT" rev-parse HEAD)"
if [ -n "$(git -C "$STARSHARDS_ROOT" status --porcelain)" ]; then
    echo "fresh-machine: the work tree has changes that are not committed; only commit ${commit:0:12} is tried" >&2
fi

install_packages debootstrap

# Mount points in the system, deepest last, as /proc/self/mountinfo lists them
# (its octal escapes undone).
mounts_in_system() {
    local target
    while read -r _ _ _ _ target _; do
        target="$(printf '%b' "$target")"
        if inside "$root" "$target"; then
            printf '%s\n' "$target"
        fi
    done </proc/self/mountinfo
}

# Ends what is left running in the system (an X server of a test that was
# interrupted), then unmounts what was mounted there, deepest first.
release() {
    local proc pids=()
    for proc in /proc/[0-9]*; do
        if [ "$(readlink "$proc/root" 2>/dev/null)" = "$root" ]; then
            pids+=("${proc#/proc/}")
        fi
    done
    if [ ${#pids[@]} -gt 0 ]; then
        kill -TERM "${pids[@]}" 2>/dev/null || true
        sleep 2
        kill -KILL "${pids[@]}" 2>/dev/null || true
    fi
    local target
    while read -r target; do
        umount "$target" 2>/dev/null || umount -l "$target" ||
            echo "fresh-machine: could not unmount $target" >&2
    done < <(mounts_in_system | tac)
}
trap release EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# A new, empty directory each run; only one made by this script is emptied.
release
if [ -e "$fresh" ]; then
    [ -f "$marker" ] || die "$fresh: exists and was not made by this script; remove it or choose another STARSHARDS_FRESH_DIR"
    [ -z "$(mounts_in_system)" ] || die "$root: something is still mounted there"
    rm -rf --one-file-system "$fresh"
fi
mkdir -p "$fresh" "$cache"
touch "$marker"

started=$SECONDS
tarball="$cache/bookworm-minbase-$(dpkg --print-architecture).tgz"
if [ ! -f "$tarball" ]; then
    echo "fresh-machine: downloading the packages of a minimal Debian 12 from $mirror" >&2
    debootstrap --variant=minbase --make-tarball="$tarball.part" bookworm "$fresh/download" "$mirror" >&2
    mv "$tarball.part" "$tarball"
    rm -rf --one-file-system "$fresh/download"
fi
echo "fresh-machine: making a minimal Debian 12 in $root" >&2
debootstrap --variant=minbase --unpack-tarball="$tarball" bookworm "$root" "$mirror" >&2

# The host's sources in place of debootstrap's list of the same mirror, which
# would name each one twice. Each file is removed first, so that no copy can
# write through a link of the new system's to a file of the host.
rm -f "$root/etc/apt/sources.list" "$root/etc/apt/sources.list.d/debian.sources" "$root/etc/resolv.conf"
cp "$sources" "$root/etc/apt/sources.list.d/debian.sources"
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
# A new machine here trusts the certificate authorities this one trusts beyond
# Debian's (a proxy on the way to the registries signs with its own): they go
# in where the ca-certificates package, once installed, takes them up.
if [ -d /usr/local/share/ca-certificates ]; then
    mkdir -p "$root/usr/local/share/ca-certificates"
    find /usr/local/share/ca-certificates -maxdepth 1 -type f -name '*.crt' \
        -exec cp {} "$root/usr/local/share/ca-certificates/" \;
fi

# /dev is a tmpfs of its own with the few devices a machine has, so that nothing
# run as root in the system can reach the host's.
mount -t proc -o nosuid,nodev,noexec proc "$root/proc"
mount -t sysfs -o ro,nosuid,nodev,noexec sysfs "$root/sys"
mount -t tmpfs -o nosuid,mode=755 dev "$root/dev"
for node in "null 1 3" "zero 1 5" "full 1 7" "random 1 8" "urandom 1 9" "tty 5 0"; do
    read -r name major minor <<<"$node"
    mknod -m 666 "$root/dev/$name" c "$major" "$minor"
done
ln -s /proc/self/fd "$root/dev/fd"
ln -s /proc/self/fd/0 "$root/dev/stdin"
ln -s /proc/self/fd/1 "$root/dev/stdout"
ln -s /proc/self/fd/2 "$root/dev/stderr"
mkdir "$root/dev/pts" "$root/dev/shm"
mount -t devpts -o newinstance,ptmxmode=666,mode=620,gid=5,nosuid,noexec devpts "$root/dev/pts"
ln -s pts/ptmx "$root/dev/ptmx"
mount -t tmpfs -o nosuid,nodev,mode=1777 shm "$root/dev/shm"

git clone --quiet --no-checkout --no-hardlinks "$STARSHARDS_ROOT" "$root/root/starshards"
git -C "$root/root/starshards" checkout --quiet --detach "$commit"

# A new login's environment, as on CI: root, no standard input, CI=true, and
# the host's proxy and Node's extra certificates, if it has them, to reach the
# archive and the npm registry.
environment=(HOME=/root USER=root LOGNAME=root SHELL=/bin/bash CI=true
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin)
for name in http_proxy https_proxy no_proxy HTTP_PROXY HTTPS_PROXY NO_PROXY \
    NODE_EXTRA_CA_CERTS; do
    if [ -n "${!name-}" ]; then
        environment+=("$name=${!name}")
    fi
done
# Runs a command in the clone, in the background and waited for, so that an
# interruption reaches this script's traps at once rather than when the command
# ends, and they end what it left running. Inside, INT and QUIT act as usual
# again (the shell ignores them in what it starts in the background).
in_system() {
    chroot "$root" /usr/bin/env -i --default-signal=INT,QUIT "${environment[@]}" \
        /bin/bash -c 'cd /root/starshards && '"$1" </dev/null &
    wait "$!"
}

echo "fresh-machine: ./play --version" >&2
play_status=0
in_system './play --version' >"$fresh/version" || play_status=$?
play_output="$(head -n 1 "$fresh/version")"
echo "fresh-machine: bash .ci/run" >&2
log="$fresh/ci.log"
ci_status=0
in_system 'bash .ci/run' > >(tee "$log") 2>&1 || ci_status=$?
echo "fresh-machine: scripts/deb-install-check.sh" >&2
package_log="$fresh/package.log"
package_status=0
in_system 'bash scripts/deb-install-check.sh' > >(tee "$package_log") 2>&1 || package_status=$?
# The copies to the logs end too.
wait
minutes=$(((SECONDS - started + 59) / 60))

verdict() {
    if [ "$1" -eq 0 ]; then echo "PASS"; else echo "FAIL (status $1)"; fi
}
echo
echo "==== A minimal Debian 12, commit ${commit:0:12}, $minutes min:"
echo "./play --version: $(verdict "$play_status"): $play_output"
echo "bash .ci/run:     $(verdict "$ci_status")"
grep -E '^(---- .*:$|[0-9]+% tests passed|deb: (package build|lintian|the packages hold))' "$log" |
    sed 's/^/    /' || true
echo "(its whole output: $log)"
echo "the package:      $(verdict "$package_status")"
# autopkgtest gives each test's result twice, after the test and in its summary.
grep -E '^([a-z-]+ +(PASS|FAIL|SKIP).*|deb-install-check: .*)$' "$package_log" |
    awk '!seen[$0]++' | sed 's/^/    /' || true
echo "(its whole output: $package_log)"
if [ "$play_status" -eq 0 ] && [ -n "$play_output" ] && [ "$ci_status" -eq 0 ] &&
    [ "$package_status" -eq 0 ]; then
    echo "fresh-machine: PASS"
else
    echo "fresh-machine: FAIL"
    exit 1
fi
