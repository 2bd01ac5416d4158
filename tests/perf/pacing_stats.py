#!/usr/bin/python3
"""Reads a flip log of the flip recorder and checks the frame pacing of the game.

usage: pacing_stats.py LOG FRAMES strict|loose [--slow EVERY MS | --stalled MS]
                       [--periods-out FILE]

A period is the time between two flips of game frames that follow each other. The
figures are those of the first FRAMES periods. strict is for an idle machine: the mean
within 1 % of 20 ms and 99 % of the periods within 20 +- 1.5 ms. loose is for a suite
that runs beside other work on a loaded machine: the mean within 5 %, the median within
1.5 ms, 80 % of the periods within 20 +- 1.5 ms.

With --slow, every EVERYth game flip was made MS milliseconds slow: the period that
follows it must be at least that long (the frame still shows, nothing is skipped) but
less than half a frame longer (no whole frame is slept after it), and the one after must
be a whole frame again (the lost time is not caught up).
With --stalled, every game flip was made MS milliseconds long, most of a frame: each
flip must have taken that long, and the mean must still be within 2 % of 20 ms (the
loop sleeps what is left of the frame, not a frame after it).
In every run each frame must show exactly one picture.
"""
import argparse
import statistics
import sys

FRAME_MS = 20.0
TOLERANCE_MS = 1.5
STALLED_MEAN_LIMIT = 0.02 * FRAME_MS
LIMITS = {
    # (largest distance of the mean from 20 ms, largest distance of the median,
    #  least share of periods within the tolerance, least period after a slow one's)
    "strict": (0.01 * FRAME_MS, TOLERANCE_MS, 0.99, FRAME_MS - TOLERANCE_MS),
    "loose": (0.05 * FRAME_MS, TOLERANCE_MS, 0.80, FRAME_MS / 2),
}


def read_flips(path):
    flips = []
    with open(path) as f:
        for line in f:
            kind, ns, frames, done = line.split()
            flips.append((kind, int(ns), int(frames), int(done)))
    return flips


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("log")
    ap.add_argument("frames", type=int)
    ap.add_argument("mode", choices=LIMITS)
    kinds = ap.add_mutually_exclusive_group()
    kinds.add_argument("--slow", nargs=2, type=int, metavar=("EVERY", "MS"))
    kinds.add_argument("--stalled", type=int, metavar="MS")
    ap.add_argument("--periods-out")
    args = ap.parse_args()
    mean_limit, median_limit, share_limit, after_slow_limit = LIMITS[args.mode]

    flips = read_flips(args.log)
    failures = []
    periods = []          # (period in ms, index of the game flip that ends it)
    game_flip = 0         # game flips counted from 1, as the recorder counts them
    numbers = []          # each flip's game flip number, 0 for title flips
    took = {}             # how long each game flip took, in ms, by its number
    for i, (kind, ns, frames, done) in enumerate(flips):
        if kind == "G":
            game_flip += 1
            took[game_flip] = (done - ns) / 1e6
        numbers.append(game_flip if kind == "G" else 0)
        if i == 0:
            continue
        pkind, pns, pframes, _ = flips[i - 1]
        if frames - pframes != 1:
            failures.append(f"flip {i}: {frames - pframes} frames since the previous flip")
        if kind == "G" and pkind == "G":
            periods.append(((ns - pns) / 1e6, game_flip))

    if len(periods) < args.frames:
        print(f"only {len(periods)} game periods recorded, {args.frames} wanted", file=sys.stderr)
        return 1
    periods = periods[: args.frames]
    values = [p for p, _ in periods]
    ordered = sorted(values)
    mean = statistics.fmean(values)
    median = statistics.median(values)
    p99 = ordered[min(len(ordered) - 1, int(0.99 * len(ordered)))]
    within = sum(abs(p - FRAME_MS) <= TOLERANCE_MS for p in values) / len(values)
    print(f"periods {len(values)}  mean {mean:.3f} ms  median {median:.3f} ms  "
          f"p99 {p99:.3f} ms  max {ordered[-1]:.3f} ms  min {ordered[0]:.3f} ms  "
          f"within 20 +- 1.5 ms {100 * within:.1f} %  ({args.mode})")
    if args.periods_out:
        with open(args.periods_out, "w") as f:
            f.writelines(f"{p:.4f}\n" for p in values)

    if args.slow:
        every, ms = args.slow
        by_end = {end: p for p, end in periods}
        slow_seen = 0
        for n in range(every, game_flip, every):
            after, next_one = by_end.get(n + 1), by_end.get(n + 2)
            if after is None or next_one is None:
                continue
            slow_seen += 1
            print(f"slow game flip {n}: the period after it {after:.3f} ms, the next {next_one:.3f} ms")
            if after < ms:
                failures.append(f"game flip {n} was {ms} ms slow, yet the period after it was {after:.3f} ms")
            if after >= ms + FRAME_MS / 2:
                failures.append(f"after the {ms} ms slow game flip {n} a period of {after:.3f} ms: "
                                f"more was slept after it")
            if next_one < after_slow_limit:
                failures.append(f"after the slow game flip {n} a period of only {next_one:.3f} ms: caught up")
        if slow_seen == 0:
            failures.append("no slow flip among the recorded periods")
    elif args.stalled:
        ms = args.stalled
        last = periods[-1][1]
        short = [n for n in range(1, last + 1) if took[n] < ms]
        print(f"game flips 1 to {last} took {min(took[n] for n in range(1, last + 1)):.3f} ms at the least")
        if short:
            failures.append(f"{len(short)} game flips took less than {ms} ms, the first game flip {short[0]}")
        if abs(mean - FRAME_MS) > STALLED_MEAN_LIMIT:
            failures.append(f"with each frame {ms} ms long the mean is {mean:.3f} ms, more than "
                            f"{STALLED_MEAN_LIMIT:.2f} ms from 20 ms")
    else:
        if abs(mean - FRAME_MS) > mean_limit:
            failures.append(f"mean {mean:.3f} ms is more than {mean_limit:.2f} ms from 20 ms")
        if abs(median - FRAME_MS) > median_limit:
            failures.append(f"median {median:.3f} ms is more than {median_limit:.2f} ms from 20 ms")
        if within < share_limit:
            failures.append(f"{100 * within:.1f} % of the periods within 20 +- 1.5 ms, "
                            f"less than {100 * share_limit:.0f} %")
    for f in failures:
        print("FAIL:", f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
