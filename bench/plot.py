#!/usr/bin/python3
"""Draws the performance plot: the histogram of frame periods of a real run, and the
cost of a game frame against the number of rocks drawn, measured on this machine
and estimated for the handheld.

usage: plot.py PERIODS BENCH_JSON ESTIMATES OUT.png
  PERIODS     one period in ms a line (pacing.sh with PACING_OUT)
  BENCH_JSON  frame_bench's --benchmark_out file with the BM_rocks series
  ESTIMATES   lines "ROCKS PERCENT_OF_BUDGET" of the handheld estimate
"""
import json
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

FRAME_MS = 20.0
TOLERANCE_MS = 1.5


def rock_times(path):
    """(rocks, microseconds per frame) of the BM_rocks runs and the 16-bit floor's
    microseconds, medians when repeated."""
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    points = {}
    floor = None
    for run in runs:
        if run.get("aggregate_name", "median") != "median":
            continue
        if run["run_name"].startswith("BM_rocks/"):
            points[int(run["run_name"].split("/")[1])] = run["real_time"]
        elif run["run_name"] == "BM_floor/16":
            floor = run["real_time"]
    return sorted(points.items()), floor


def main():
    periods_path, bench_path, estimates_path, out = sys.argv[1:5]
    periods = [float(line) for line in open(periods_path) if line.strip()]
    times, floor = rock_times(bench_path)
    estimates = sorted(tuple(map(float, line.split())) for line in open(estimates_path) if line.strip())

    fig, (left, right) = plt.subplots(1, 2, figsize=(11, 4.2))
    left.hist(periods, bins=[FRAME_MS - 5 + 0.1 * i for i in range(101)], color="#4a7bb7")
    left.axvspan(FRAME_MS - TOLERANCE_MS, FRAME_MS + TOLERANCE_MS, color="#9c9", alpha=0.3,
                 label="20 ± 1.5 ms")
    left.set_xlabel("period between two game frames shown (ms)")
    left.set_ylabel("frames")
    left.set_title(f"Frame periods of a real run ({len(periods)} frames)")
    left.legend(loc="upper left")

    right.plot([r for r, _ in times], [t for _, t in times], "o-", color="#b7574a",
               label="this machine (µs per frame)")
    right.set_xlabel("rocks of size 4 on the field")
    right.set_ylabel("µs per frame, this machine, 16 bits per pixel")
    if floor is not None:
        right.axhline(floor, color="#b7574a", linewidth=0.8, linestyle=":", label="floor: the background copy")
        right.axhline(3 * floor, color="#b7574a", linewidth=0.8, linestyle="-.", label="3 × the floor")
    # Room above the lines for the legend.
    right.set_ylim(0, 1.7 * max([t for _, t in times] + [3 * (floor or 0)]))
    handheld = right.twinx()
    handheld.plot([r for r, _ in estimates], [p for _, p in estimates], "s--", color="#555",
                  label="handheld estimate (% of 20 ms)")
    handheld.set_ylabel("handheld estimate, % of the 20 ms budget")
    handheld.set_ylim(0, 170)
    handheld.set_yticks(range(0, 101, 20))
    handheld.axhline(50, color="#555", linewidth=0.8, linestyle=":", label="half the handheld's budget")
    right.set_title("Cost of a game frame against the rocks drawn")
    lines = right.get_legend_handles_labels()
    more = handheld.get_legend_handles_labels()
    right.legend(lines[0] + more[0], lines[1] + more[1], loc="upper left", fontsize=8, ncol=2)
    fig.tight_layout()
    fig.savefig(out, dpi=100)
    return 0


if __name__ == "__main__":
    sys.exit(main())
