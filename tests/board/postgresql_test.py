#!/usr/bin/env python3
"""The board on PostgreSQL 15, in a cluster this case makes: the API's cases, the hostile
bodies and floods, the load and the SIGKILL, each against a database of its own; then
two boards serving one database at once."""
import concurrent.futures
import sys
import time
import unittest

import boardlib
from boardlib import Server

if not boardlib.postgres_available():
    print(f"SKIPPED: no PostgreSQL 15 in {boardlib.PG_BIN} (Debian's postgresql-15)")
    sys.exit(77)

CLUSTER = boardlib.Postgres()
boardlib.new_database = CLUSTER.new_database

from api_test import Board, Submission  # noqa: E402,F401
from hostile_test import Bodies, Floods  # noqa: E402,F401
from load_test import OPTIONS, Load  # noqa: E402,F401


class TwoBoards(unittest.TestCase):
    def test_two_boards_serve_one_board(self):
        database = CLUSTER.new_database()
        # Both start at once on an empty database: one makes the schema, the other waits.
        first = Server(database, *OPTIONS)
        second = Server(database, *OPTIONS)
        first.launch()
        second.launch()
        try:
            first.wait_started()
            second.wait_started()
            recordings = boardlib.recordings(300)
            infos = [boardlib.info(r) for r in recordings]
            servers = [first, second]
            turn = iter(range(10 ** 9))
            load = boardlib.Load(lambda: servers[next(turn) % 2].port, recordings).start().wait()
            self.assertEqual(len(load.accepted), len(recordings))
            runs = first.whole_board()
            self.assertEqual(runs, second.whole_board())
            boardlib.check_board_holds(self, runs, load, infos)
            # A game sent to one is on the other: 409 there, and a run's rank is the same.
            self.assertEqual(second.submit(recordings[0], "AGAIN")[0], 409)
            some = runs[len(runs) // 2]["id"]
            self.assertEqual(first.json("GET", f"/api/runs/{some}")[1], second.json("GET", f"/api/runs/{some}")[1])
            # A token from one times a run sent to the other, once.
            short = boardlib.make_recording(88, ["10 press up", "12 release up"], boardlib.temporary_folder())
            token = first.start_token()
            time.sleep(int(boardlib.info(short)["frames"]) * 0.02 + 0.2)
            status, body, _ = second.submit(short, "TIMED", token)
            self.assertEqual((status, body["timed"]), (201, True), body)
            self.assertEqual(first.submit(boardlib.recordings(301)[300], "TWICE", token)[0], 400)
            # The same token sent to both at once binds one run only.
            token = first.start_token()
            pair = boardlib.recordings(303)[301:303]
            with concurrent.futures.ThreadPoolExecutor(2) as pool:
                statuses = sorted(pool.map(lambda a: a[0].submit(a[1], "RACE", token)[0],
                                           ((first, pair[0]), (second, pair[1]))))
            self.assertEqual(statuses, [201, 400])
        finally:
            first.stop()
            second.stop()

    def test_the_board_comes_back_with_its_database(self):
        database = CLUSTER.new_database()
        with Server(database, *OPTIONS) as server:
            recordings = boardlib.recordings(3)
            self.assertEqual(server.submit(recordings[0], "BEFORE")[0], 201)
            # Connections cut under the board: it answers 503 once, then connects again.
            subprocess_run_psql(database, "SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                                          " WHERE datname = current_database() AND pid <> pg_backend_pid()")
            statuses = [server.submit(recordings[1], "AFTER")[0] for _ in range(3)]
            self.assertIn(201, statuses)
            self.assertLessEqual(set(statuses), {201, 409, 503})
            self.assertEqual(len(server.whole_board()), 2)


def subprocess_run_psql(database, sql):
    import subprocess
    subprocess.run(["psql", "-X", "-q", "-d", database, "-c", sql], check=True, stdout=subprocess.DEVNULL)


if __name__ == "__main__":
    try:
        unittest.main()
    finally:
        CLUSTER.stop()
