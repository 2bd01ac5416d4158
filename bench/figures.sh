#!/usr/bin/env bash
# Makes every figure of docs/performance.md on this machine: the frame benchmarks, the
# scaled showing, the instruction counts and handheld estimates, the recordings' speed,
# cost and size, the pacing of a real run in an Xvfb, and the plot docs/performance.png.
# Run it from a built tree on an idle machine:
#   bench/figures.sh [OUT_DIR]      (default build/perf-figures)
set -euo pipefail
source "$(dirname "$0")/../scripts/bootstrap.sh"
install_packages valgrind python3 python3-matplotlib xvfb xauth xdotool x11-apps imagemagick

root="$STARSHARDS_ROOT"
build="$root/build"
out="${1:-$build/perf-figures}"
mkdir -p "$out"

lscpu >"$out/lscpu.txt"

echo "== frame benchmarks" >&2
"$build/bench/frame_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_min_time=0.5 --benchmark_out="$out/frame_bench.json" | tee "$out/frame_bench.txt"

echo "== the scaled showing" >&2
"$build/bench/scale_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_min_time=0.5 | tee "$out/scale_bench.txt"

echo "== instruction counts and handheld estimates" >&2
for kind in worst typical title; do
    "$root/bench/callgrind.sh" "$kind" 100 "$build" | tee "$out/callgrind-$kind.txt"
done
: >"$out/estimates.txt"
for rocks in 0 3 6 9 12 15; do
    "$root/bench/callgrind.sh" "rocks-$rocks" 100 "$build" >"$out/callgrind-rocks-$rocks.txt"
    percent="$(sed -n 's/.*(\([0-9.]*\) % of the budget).*/\1/p' "$out/callgrind-rocks-$rocks.txt")"
    echo "$rocks $percent" >>"$out/estimates.txt"
done

echo "== recordings: verify speed, size, the cost of recording" >&2
"$build/bench/replay_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_min_time=0.5 | tee "$out/replay_bench.txt"
"$root/bench/record_callgrind.sh" 30000 "$build" | tee "$out/record-callgrind.txt"

echo "== pacing of a real run" >&2
pacing=0
(source "$build/e2e-environment.sh" && E2E_LIMIT=90 PACING_OUT="$out/periods.txt" \
    bash "$root/tests/perf/pacing.sh" strict) 2>&1 | tee "$out/pacing.txt" || pacing=$?

/usr/bin/python3 "$root/bench/plot.py" "$out/periods.txt" "$out/frame_bench.json" \
    "$out/estimates.txt" "$root/docs/performance.png"
echo "figures in $out, plot in docs/performance.png" >&2
exit "$pacing"
