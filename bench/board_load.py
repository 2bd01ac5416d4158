#!/usr/bin/env python3
"""The score board under load, for docs/performance.md: 20 clients send 500 different
recordings (made here by starshards-replay) while two readers read GET /api/board, on
SQLite and, with --postgresql, on a PostgreSQL 15 cluster made for the run. It prints
the board's 50th and 99th percentiles and worst time of GET /api/board during the load,
the runs taken a second, and the recordings checked a second per core: the same load
with one verifier, and the two commands' own time on one core.

Usage: bench/board_load.py [--postgresql] [BUILD_DIR]   (default build/)"""
import os
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
args = [a for a in sys.argv[1:] if not a.startswith("--")]
build = os.path.abspath(args[0] if args else os.path.join(ROOT, "build"))
os.environ.setdefault("STARSHARDS_BOARD", os.path.join(build, "starshards-board"))
os.environ.setdefault("STARSHARDS_REPLAY", os.path.join(build, "starshards-replay"))
sys.path.insert(0, os.path.join(ROOT, "tests", "board"))
import boardlib  # noqa: E402

COUNT = 500


def measure(database, recordings, *options):
    with boardlib.Server(database, "--submissions-per-minute", "0", *options) as server:
        load = boardlib.Load(lambda: server.port, recordings).start().wait()
        assert len(load.accepted) == COUNT, f"{len(load.accepted)} of {COUNT} taken"
        assert len(server.whole_board()) == COUNT
    return load


def report(label, load):
    ms = [s * 1000 for s in load.board_seconds]
    print(f"{label}: {COUNT} runs in {load.seconds:.2f} s, {COUNT / load.seconds:.0f} a second "
          f"({load.retried} answered 503 and sent again); GET /api/board during it: {len(ms)} reads, "
          f"median {boardlib.percentile(ms, 50):.1f} ms, 99th percentile {boardlib.percentile(ms, 99):.1f} ms, "
          f"worst {max(ms):.1f} ms")


def main():
    folder = boardlib.temporary_folder("board-bench-")
    os.environ["STARSHARDS_RECORDINGS"] = os.path.join(folder, "recordings")
    subprocess.run([sys.executable, os.path.join(ROOT, "tests", "board", "make_recordings.py"),
                    os.environ["STARSHARDS_RECORDINGS"], str(COUNT)], check=True, stdout=subprocess.DEVNULL)
    recordings = boardlib.recordings(COUNT)
    frames = sum(int(boardlib.info(r)["frames"]) for r in recordings)
    print(f"{COUNT} recordings, {frames} frames ({frames / COUNT:.0f} a recording), "
          f"{sum(map(len, recordings)) / COUNT:.0f} bytes a recording; {os.cpu_count()} cores")

    wall = time.monotonic()
    children = os.times()
    for r in recordings:
        for command in ("info", "verify"):
            subprocess.run([boardlib.REPLAY, command, "-"], input=r, stdout=subprocess.DEVNULL, check=True)
    after = os.times()
    cpu = (after.children_user - children.children_user) + (after.children_system - children.children_system)
    print(f"starshards-replay info and verify, one after the other on one core: {COUNT / (time.monotonic() - wall):.0f}"
          f" recordings a second ({cpu / COUNT * 1000:.2f} ms of CPU each, the two processes' start included)")

    databases = [("SQLite", lambda: boardlib.new_database())]
    if "--postgresql" in sys.argv:
        cluster = boardlib.Postgres()
        databases.append(("PostgreSQL", cluster.new_database))
    for name, new in databases:
        report(f"{name}, {os.cpu_count()} verifiers", measure(new(), recordings))
        load = measure(new(), recordings, "--verifiers", "1", "--queue", "100")
        report(f"{name}, 1 verifier", load)
        print(f"{name}: {COUNT / load.seconds:.0f} recordings checked a second on one verifier's core")


if __name__ == "__main__":
    main()
