#!/usr/bin/env bash
# Instructions and single-precision operations per frame under callgrind, and the handheld estimate.
# usage: bench/callgrind.sh [KIND [FRAMES [BUILD_DIR]]]
#   KIND   worst (default), typical, title or rocks-N, as frame_count takes them
#   FRAMES how many frames to count (default 200)
# Only the frames themselves are collected (--toggle-collect on the frame procedure
# of frame_count); the set-up and the restoring of the world before each frame are not.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
kind="${1:-worst}"
frames="${2:-200}"
build="${3:-$here/../build}"
runner="$build/bench/frame_count"
[ -x "$runner" ] || { echo "no $runner: build the tree first" >&2; exit 1; }
case "$frames" in ''|*[!0-9]*) echo "FRAMES must be a number" >&2; exit 2 ;; esac

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
valgrind --tool=callgrind --dump-instr=yes --callgrind-out-file="$out/profile" \
    --toggle-collect='*counted_game_frame*' --toggle-collect='*counted_title_frame*' \
    "$runner" "$kind" "$frames" 16 2>"$out/valgrind.log" ||
    { cat "$out/valgrind.log" >&2; exit 1; }
echo "frame kind                     $kind (16 bits per pixel)"
/usr/bin/python3 "$here/count_ops.py" "$out/profile" "$frames"
