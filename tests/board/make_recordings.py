#!/usr/bin/env python3
"""The suite's genuine recordings: COUNT short games made by starshards-replay, each on
its own seed from its own script of keys, into FOLDER (emptied first).

Usage: make_recordings.py FOLDER COUNT"""
import concurrent.futures
import os
import shutil
import sys

import boardlib


def main():
    folder, count = sys.argv[1], int(sys.argv[2])
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    work = boardlib.temporary_folder()

    def one(n):
        data = boardlib.make_recording(1000 + n, boardlib.script_for(n), work)
        with open(os.path.join(folder, f"{n:04d}.replay"), "wb") as f:
            f.write(data)

    with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 2) as pool:
        list(pool.map(one, range(count)))
    print(f"{count} recordings in {folder}")


if __name__ == "__main__":
    main()
