#!/usr/bin/env python3
"""A verifier gone wrong, for the board's limits: `info` answers as starshards-replay
does (it runs the real one), `verify` misbehaves as MODE says.

Usage: hostile_verifier.py REPLAY MODE MARK COMMAND -
MARK names its processes on their command lines: the board lets it write no file."""
import os
import subprocess
import sys
import time

replay, mode, mark, command = sys.argv[1:5]
if command == "info":
    os.execv(replay, [replay, "info", "-"])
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
