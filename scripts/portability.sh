#!/usr/bin/env bash
# Runs the portability matrix: classic SDL 1.2 (./check), sdl12-compat, mipsel and s390x under qemu.
#
# Usage: scripts/portability.sh all|classic|compat|mipsel|s390x
#   all runs the four in turn, goes on past a failure, and ends with a table of
#   their results; its exit status is 0 only when all four passed.
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

run_one() {
    case "$1" in
        classic) "$root/check" ;;
        compat) "$root/scripts/sdl12-compat.sh" ;;
        mipsel | s390x) "$root/scripts/cross.sh" "$1" ;;
        *)
            echo "Usage: $0 all|classic|compat|mipsel|s390x" >&2
            return 2
            ;;
    esac
}

if [ "${1-}" != all ]; then
    [ $# -eq 1 ] || set -- ""
    run_one "$1"
    exit
fi

results=()
failed=0
for part in classic compat mipsel s390x; do
    echo "==== $part" >&2
    start=$SECONDS
    run_one "$part"
    status=$?
    case "$status" in
        0) outcome=passed ;;
        77) outcome="not run: packages not to be had" ;;
        *) outcome="failed ($status)" ;;
    esac
    [ "$status" -eq 0 ] || failed=1
    results+=("$(printf '%-8s %-36s %4d s' "$part" "$outcome" $((SECONDS - start)))")
done
echo "==== portability matrix" >&2
printf '%s\n' "${results[@]}" >&2
exit "$failed"
