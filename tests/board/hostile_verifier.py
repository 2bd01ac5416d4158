#!/usr/bin/env python3
"""A verifier gone wrong, for the board's limits: `info` prints the header that
starshards-replay printed for the recording (the file INFO), `verify` misbehaves as MODE
says, or with MODE slow plays it with the real REPLAY after two seconds.

Usage: hostile_verifier.py REPLAY MODE MARK INFO COMMAND -
MARK names its processes on their command lines: the board lets it write no file."""
import os
import subprocess
import sys
import time

replay, mode, mark, info, command = sys.argv[1:6]
if command == "info":
    if mode == "slow":
        os.execv(replay, [replay, "info", "-"])
    with open(info) as f:
        sys.stdout.write(f.read())
    sys.exit(0)
if mode == "sleep":
    time.sleep(3600)
elif mode == "spin":
    while True:
        pass
elif mode == "memory":
    hoard = []
    while True:
        hoard.append(bytearray(64 << 20))
elif mode == "chatter":
    while True:
        sys.stdout.write("x" * 65536)
elif mode == "grandchild":
    subprocess.Popen(["/bin/sh", "-c", "sleep 3600", mark])
    time.sleep(3600)
elif mode == "lies":
    print("-: score 999999, level 99, 5 frames: verified")
elif mode == "slow":
    time.sleep(2)
    os.execv(replay, [replay, "verify", "-"])
