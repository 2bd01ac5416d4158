#!/usr/bin/env python3
"""The board's disk fills up: a submission is answered 503 with Retry-After, nothing
answered 201 is lost, the board is still read, and once there is room again it takes
runs as before, also after a start again.

The disk is a 3 MiB tmpfs mounted in a mount namespace of this case's own (as root, or
as the root of a user namespace), which goes with the case. Where no namespace can be
made but the case runs as root (in a chroot, whose root is no mount point), it is
mounted where it is and unmounted at the case's end, whatever the end."""
import errno
import os
import sqlite3
import subprocess
import sys
import unittest

import boardlib
from boardlib import Server

INSIDE = "STARSHARDS_BOARD_DISK_NAMESPACE"


class FullDisk(unittest.TestCase):
    def test_a_full_disk_answers_503_and_recovers(self):
        folder = boardlib.temporary_folder()
        disk = os.path.join(folder, "disk")
        os.mkdir(disk)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=3m", "tmpfs", disk], check=True)
        self.addCleanup(subprocess.run, ["umount", "-l", disk], stderr=subprocess.DEVNULL)
        path = f"{disk}/board.sqlite"
        runs = boardlib.recordings(80)
        accepted = {}
        server = Server(f"sqlite:{path}", "--submissions-per-minute", "0").start()
        try:
            for n in range(5):
                status, body, _ = server.submit(runs[n], "ROOM")
                self.assertEqual(status, 201, body)
                accepted[n] = body["id"]
            filler = os.path.join(disk, "filler")
            with open(filler, "wb") as f:
                try:
                    while True:
                        f.write(b"\0" * 65536)
                        f.flush()
                except OSError as e:
                    self.assertEqual(e.errno, errno.ENOSPC)
            refused = []
            for n in range(5, len(runs)):
                status, body, headers = server.submit(runs[n], "FULL")
                if status == 201:
                    accepted[n] = body["id"]
                    continue
                self.assertEqual(status, 503, body)
                self.assertGreater(int(headers["Retry-After"]), 0)
                refused.append(n)
                if len(refused) == 3:
                    break
            self.assertEqual(len(refused), 3, "the full disk never refused a run")
            # Read while full, every run answered 201 is there.
            self.assertEqual({r["id"] for r in server.whole_board()}, set(accepted.values()))
            os.remove(filler)
            for n in refused:
                status, body, _ = server.submit(runs[n], "ROOM")
                self.assertEqual(status, 201, body)
                accepted[n] = body["id"]
            self.assertEqual({r["id"] for r in server.whole_board()}, set(accepted.values()))
        finally:
            server.stop()
        with Server(f"sqlite:{path}") as server:
            self.assertEqual({r["id"] for r in server.whole_board()}, set(accepted.values()))
            self.assertEqual(server.submit(runs[-1], "AGAIN")[0], 201)
        db = sqlite3.connect(path)
        self.assertEqual(db.execute("PRAGMA integrity_check").fetchall(), [("ok",)])
        db.close()


def main():
    if os.environ.get(INSIDE) != "1":
        # Again in a mount namespace of its own, where it may mount the small disk.
        env = dict(os.environ, **{INSIDE: "1"})
        for wrapper in (["unshare", "--mount", "--propagation", "private"], ["unshare", "-rm"]):
            try:
                made = subprocess.run(wrapper + ["true"], capture_output=True).returncode == 0
            except OSError:
                made = False
            if made:
                os.execvpe(wrapper[0], wrapper + [sys.executable] + sys.argv, env)
        if os.getuid() != 0:
            print("SKIPPED: no mount namespace can be made here (unshare --mount, unshare -rm), nor a mount")
            sys.exit(77)
    unittest.main()


if __name__ == "__main__":
    main()
