#!/usr/bin/env bash
# What recording costs a frame, counted by callgrind: the instructions of a typical
# player's frames, drawn as the run draws them, with the recorder around each frame and
# at each game's end, against the same frames without it.
# usage: bench/record_callgrind.sh [FRAMES [BUILD_DIR]]   (default 3000 frames, a minute)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
frames="${1:-3000}"
build="${2:-$here/../build}"
runner="$build/bench/record_count"
[ -x "$runner" ] || { echo "no $runner: build the tree first" >&2; exit 1; }
case "$frames" in ''|*[!0-9]*) echo "FRAMES must be a number" >&2; exit 2 ;; esac

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
count() {
    valgrind --tool=callgrind --callgrind-out-file="$out/$1" --toggle-collect='*counted_*' \
        "$runner" "$1" "$frames" >"$out/$1.txt" 2>"$out/$1.log" || { cat "$out/$1.log" >&2; exit 1; }
    sed -n 's/^summary: //p' "$out/$1"
}
plain="$(count plain)"
recorded="$(count recorded)"
python3 - "$frames" "$plain" "$recorded" <<'PY'
import sys
frames, plain, recorded = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
per_plain, per_recorded = plain / frames, recorded / frames
cost = per_recorded - per_plain
print(f"frames counted                {frames:,}")
print(f"instructions per frame, plain     {per_plain:,.0f}")
print(f"instructions per frame, recorded  {per_recorded:,.0f}")
print(f"recording: {cost:,.0f} instructions per frame, {100 * cost / per_plain:.2f} % of a frame")
PY
cat "$out/recorded.txt"
