#!/usr/bin/python3
"""The checks of pacing_stats.py, on flip logs made up here: each fault that a frame
loop could have must fail them, and a well-paced loop must pass."""
import os
import subprocess
import sys
import tempfile
import unittest

STATS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pacing_stats.py")
MS = 1_000_000


def log_of(periods_ms, skipped_after=None, took_ms=0.2):
    """A log of game flips with the given periods, each flip taking took_ms; one frame
    without a flip after flip number `skipped_after` when given."""
    took = int(took_ms * MS)
    lines = [f"T 0 0 {took}"]
    t, frames = 5 * MS, 1
    lines.append(f"G {t} {frames} {t + took}")
    for i, p in enumerate(periods_ms, start=1):
        t += int(p * MS)
        frames += 2 if i == skipped_after else 1
        lines.append(f"G {t} {frames} {t + took}")
    return "\n".join(lines) + "\n"


def with_slow(every, slow_ms, after_slow_ms, count, slow_period_ms=None):
    """Periods of a loop whose every `every`th game flip is slow_ms slow; the period
    that the slow flip starts is slow_period_ms (by default the slow flip and a little
    work, nothing slept), the one after it after_slow_ms."""
    if slow_period_ms is None:
        slow_period_ms = max(20, slow_ms) + 0.5
    periods = []
    for flip in range(2, count + 2):
        if (flip - 1) % every == 0 and flip > 2:
            periods.append(slow_period_ms)
        elif (flip - 2) % every == 0 and flip > 3:
            periods.append(after_slow_ms)
        else:
            periods.append(20.2)
    return periods


def steady(count, ms=20.1):
    return [ms if i % 3 else 19.4 for i in range(count)]


CASES = [
    # name, log, arguments after LOG FRAMES, passes
    ("paced loop",               log_of(steady(100)),                     ["strict"],          True),
    ("paced loop, loose",        log_of(steady(100)),                     ["loose"],           True),
    ("a frame shows no picture", log_of(steady(100), skipped_after=50),   ["loose"],           False),
    ("too few periods",          log_of(steady(60)),                      ["loose"],           False),
    ("slow pace",                log_of(steady(100, ms=22.5)),            ["loose"],           False),
    ("a little slow for idle",   log_of(steady(100, ms=20.9)),            ["strict"],          False),
    ("jittery for idle",         log_of([20.1, 22.0] * 50),               ["strict"],          False),
    ("overrun, not made up",     log_of(with_slow(20, 35, 20.1, 100)),    ["strict", "--slow", "20", "35"], True),
    ("overrun caught up",        log_of(with_slow(20, 35, 0.5, 100)),     ["loose", "--slow", "20", "35"],  False),
    ("overrun not seen",         log_of(with_slow(20, 0, 20.1, 100)),     ["loose", "--slow", "20", "35"],  False),
    ("a frame slept after an overrun",
                                 log_of(with_slow(20, 35, 20.1, 100, slow_period_ms=55.5)),
                                                                          ["loose", "--slow", "20", "35"],  False),
    ("long frames, paced",       log_of(steady(100), took_ms=15.1),       ["loose", "--stalled", "15"],     True),
    ("long frames, a frame slept after each",
                                 log_of(steady(100, ms=35.2), took_ms=15.1), ["loose", "--stalled", "15"],  False),
    ("long frames a little slow", log_of(steady(100, ms=21.0), took_ms=15.1), ["loose", "--stalled", "15"], False),
    ("frames not made long",     log_of(steady(100)),                     ["loose", "--stalled", "15"],     False),
]


class PacingStats(unittest.TestCase):
    def test_cases(self):
        for name, log, args, passes in CASES:
            with self.subTest(name), tempfile.NamedTemporaryFile("w", suffix=".log") as f:
                f.write(log)
                f.flush()
                run = subprocess.run([sys.executable, STATS, f.name, "100"] + args,
                                     capture_output=True, text=True)
                self.assertEqual(run.returncode == 0, passes, run.stdout + run.stderr)


if __name__ == "__main__":
    unittest.main()
