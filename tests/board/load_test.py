#!/usr/bin/env python3
"""The board under load, and killed in the middle of it: 20 clients send 500 different
recordings while others read the board. Every run answered 201 is on the board, in its
order; after a SIGKILL and a start again nothing answered 201 is lost and nothing
half-written is there."""
import signal
import sqlite3
import time
import unittest

import boardlib
from boardlib import Server

COUNT = 500
# Four verifiers, so that the load leaves the rest of the suite, run beside it, its cores;
# the 20 clients then meet a full queue now and then and send again.
OPTIONS = ("--submissions-per-minute", "0", "--verifiers", "4")


class Load(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.recordings = boardlib.recordings(COUNT)
        cls.infos = [boardlib.info(r) for r in cls.recordings]

    def test_twenty_clients_and_the_board_read_meanwhile(self):
        with Server(boardlib.new_database(), *OPTIONS) as server:
            load = boardlib.Load(lambda: server.port, self.recordings).start().wait()
            self.assertEqual(len(load.accepted), COUNT, {i: a for i, a in load.answers.items() if a[0] != 201})
            self.assertEqual(load.lost, 0)
            self.assertGreater(len(load.board_seconds), 10)
            runs = server.whole_board()
            self.assertEqual(len(runs), COUNT)
            boardlib.check_board_holds(self, runs, load, self.infos)
            print(f"{COUNT} runs in {load.seconds:.1f} s, {load.retried} retried after 503; GET /api/board: "
                  f"{len(load.board_seconds)} reads, 99th percentile "
                  f"{boardlib.percentile(load.board_seconds, 99) * 1000:.1f} ms")

    def test_killed_in_the_middle_and_started_again(self):
        database = boardlib.new_database()
        server = Server(database, *OPTIONS).start()
        port = server.port
        load = boardlib.Load(lambda: port, self.recordings).start()
        while len(load.accepted) < COUNT // 3:
            time.sleep(0.01)
        server.process.send_signal(signal.SIGKILL)
        server.process.wait()
        accepted_before = dict(load.accepted)
        # Started again on the same port: the clients that lost their answers send again.
        server = Server(database, *OPTIONS).start(port)
        try:
            load.wait()
            self.assertGreater(load.lost, 0, "the kill came after the load")
            for index, (status, body) in load.answers.items():
                # A run committed before its answer was lost is there already when sent again.
                self.assertIn(status, (201, 409), body)
            self.assertEqual(len(load.answers), COUNT)
            runs = server.whole_board()
            boardlib.check_board_holds(self, runs, load, self.infos)
            self.assertEqual(len(runs), COUNT)
            for index in accepted_before:
                self.assertIn(accepted_before[index]["id"], {r["id"] for r in runs})
        finally:
            server.stop()
        # Nothing half-written: a SQLite file is whole, and each run is one of the
        # recordings sent, whole, under its own identity.
        if database.startswith("sqlite:"):
            db = sqlite3.connect(database[7:])
            self.assertEqual(db.execute("PRAGMA integrity_check").fetchall(), [("ok",)])
            db.close()
        sent = {r: n for n, r in enumerate(self.recordings)}
        stored = boardlib.stored_runs(database)
        self.assertEqual(len(stored), COUNT)
        for identity, score, replay in stored:
            self.assertIn(replay, sent)
            self.assertEqual(identity, self.infos[sent[replay]]["identity"])
            self.assertEqual(score, int(self.infos[sent[replay]]["score"]))


if __name__ == "__main__":
    unittest.main()
