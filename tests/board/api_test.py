#!/usr/bin/env python3
"""The board's API as a player and as a cheat would use it, against the real server and
starshards-replay on a SQLite file: every answer of POST /api/runs, the board's order,
the runs, their recordings, the page, the site and the schema."""
import os
import sqlite3
import subprocess
import time
import unittest

import boardlib
from boardlib import Server

SIX_HOURS = 6 * 3600 * 50


def fresh_server(*options, **kwargs):
    return Server(boardlib.new_database(), "--submissions-per-minute", "0", *options, **kwargs)


class Submission(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = fresh_server().start()
        cls.runs = boardlib.recordings(12)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def test_a_genuine_run_is_ranked_as_the_board_played_it(self):
        recording = self.runs[0]
        header = boardlib.info(recording)
        status, body, _ = self.server.submit(recording, "ARNO V")
        self.assertEqual(status, 201, body)
        self.assertEqual(set(body), {"id", "name", "score", "level", "frames", "rank", "timed"})
        self.assertEqual((body["name"], body["score"], body["level"], body["frames"], body["timed"]),
                         ("ARNO V", int(header["score"]), int(header["level"]), int(header["frames"]), False))
        status, run, _ = self.server.json("GET", f"/api/runs/{body['id']}")
        self.assertEqual(status, 200)
        self.assertEqual({k: run[k] for k in body}, body)
        self.assertRegex(run["submitted"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$")
        status, headers, data = self.server.request("GET", f"/api/runs/{body['id']}/replay")
        self.assertEqual((status, data), (200, recording))
        self.assertEqual(headers["Content-Type"], "application/octet-stream")
        self.assertRegex(headers["Content-Disposition"], r'^attachment; filename="[\w.-]+"$')

        # The same game again, under any name, is on the board already.
        for name in ("ARNO V", "SOMEONE"):
            status, again, _ = self.server.submit(recording, name)
            self.assertEqual(status, 409, again)
        self.assertEqual(sum(r["id"] == body["id"] for r in self.server.whole_board()), 1)

    def test_a_raised_score_or_a_changed_input_does_not_verify(self):
        recording = self.runs[1]
        header = boardlib.info(recording)
        for label, forged in (("raised score", boardlib.with_score(recording, int(header["score"]) + 5000)),
                              ("changed input", boardlib.with_input_changed(recording))):
            with self.subTest(label):
                status, body, _ = self.server.submit(forged, "CHEAT")
                self.assertEqual(status, 422, body)
                self.assertIn("out of sync", body["error"])
                self.assertIsInstance(body["frame"], int)
                self.assertGreater(body["frame"], 0)
                self.assertNotIn("CHEAT", [r["name"] for r in self.server.whole_board()])

    def test_each_refusal(self):
        genuine = self.runs[2]
        cases = [
            # (what, path after /api/runs, body, status, a piece of the error)
            ("lower case name", "?name=ace", genuine, 400, "name"),
            ("thirteen characters", "?name=ABCDEFGHIJKLM", genuine, 400, "name"),
            ("a space first", "?name=%20ACE", genuine, 400, "name"),
            ("a space last", "?name=ACE%20", genuine, 400, "name"),
            ("an empty name", "?name=", genuine, 400, "name"),
            ("no name", "", genuine, 400, "name"),
            ("a NUL in the name", "?name=A%00B", genuine, 400, "name"),
            ("a broken escape", "?name=A%2", genuine, 400, "name"),
            ("a letter beyond Z", "?name=%C3%85SA", genuine, 400, "name"),
            ("a start token not of this board", "?name=ACE&start=xyz", genuine, 400, "start token"),
            ("a start token never given", "?name=ACE&start=" + "0" * 32, genuine, 400, "start token"),
            ("random bytes", "?name=ACE", os.urandom(3000), 400, "not a recording"),
            ("an empty body", "?name=ACE", b"", 400, "not a recording"),
            ("a recording cut short", "?name=ACE", genuine[:-7], 400, "not a recording"),
            ("a continued game", "?name=ACE", boardlib.with_game_under_way(genuine), 422, "saved game"),
            ("other rules", "?name=ACE", boardlib.with_other_rules(genuine), 422, "other rules"),
            ("over six hours", "?name=ACE", boardlib.lengthened(genuine, SIX_HOURS + 50), 422, "six hours"),
        ]
        for what, query, body, status, piece in cases:
            with self.subTest(what):
                got, answer, _ = self.server.json("POST", "/api/runs" + query, body)
                self.assertEqual(got, status, answer)
                self.assertIn(piece, answer["error"])
        # Six hours exactly is not too long: it is played, and this one is out of sync.
        got, answer, _ = self.server.json("POST", "/api/runs?name=ACE", boardlib.lengthened(genuine, SIX_HOURS))
        self.assertEqual(got, 422, answer)
        self.assertIn("out of sync", answer["error"])
        self.assertEqual([r for r in self.server.whole_board() if r["name"] == "ACE"], [])

    def test_a_body_over_a_mebibyte_is_refused_from_its_length_alone(self):
        # Only the head is sent: the answer comes before any byte of the body.
        raw = boardlib.raw_exchange(self.server.port,
                                    b"POST /api/runs?name=ACE HTTP/1.1\r\nHost: x\r\n"
                                    b"Content-Length: 1048577\r\n\r\n", timeout=10)
        self.assertEqual(boardlib.status_of(raw), 413, raw[:200])
        status, body, _ = self.server.json("POST", "/api/runs?name=ACE", b"\0" * (1 << 20))
        self.assertEqual(status, 400, body)  # at the limit: read, and not a recording
        status, body, _ = self.server.json("POST", "/api/runs?name=ACE", b"\0" * ((1 << 20) + 1))
        self.assertEqual(status, 413, body)

    def test_a_start_token_times_one_run(self):
        short = boardlib.make_recording(77, ["10 press space", "12 release space"], boardlib.temporary_folder())
        frames = int(boardlib.info(short)["frames"])
        token = self.server.start_token()
        self.assertRegex(token, r"^[0-9a-f]{32}$")
        self.assertNotEqual(token, self.server.start_token())
        time.sleep(frames * 0.02 + 0.2)
        status, body, _ = self.server.submit(short, "TIMED", token)
        self.assertEqual((status, body["timed"]), (201, True), body)
        self.assertTrue(self.server.json("GET", f"/api/runs/{body['id']}")[1]["timed"])
        # The token is spent: it times no other run.
        status, again, _ = self.server.submit(self.runs[3], "TIMED", token)
        self.assertEqual(status, 400, again)
        # A game sent sooner after its token than its own play time was not one sitting.
        long_game = self.runs[4]
        self.assertGreater(int(boardlib.info(long_game)["frames"]), 200)
        status, body, _ = self.server.submit(long_game, "FAST", self.server.start_token())
        self.assertEqual((status, body["timed"]), (201, False), body)

    def test_starshards_replay_submit_sends_a_run(self):
        usage = subprocess.run([boardlib.REPLAY, "--help"], capture_output=True, text=True).stdout
        if "submit" not in usage:
            self.skipTest("this starshards-replay was built without submit (libcurl)")
        folder = boardlib.temporary_folder()
        path = os.path.join(folder, "run.replay")
        with open(path, "wb") as f:
            f.write(self.runs[5])
        url = f"http://127.0.0.1:{self.server.port}"
        score = int(boardlib.info(self.runs[5])["score"])
        sent = subprocess.run([boardlib.REPLAY, "submit", url, path, "--name", "DESK TOP"],
                              capture_output=True, text=True, timeout=60)
        self.assertEqual(sent.returncode, 0, sent)
        self.assertRegex(sent.stdout, rf"^{path}: rank \d+ on the board, score {score}\n$")
        self.assertIn("DESK TOP", [r["name"] for r in self.server.whole_board()])
        again = subprocess.run([boardlib.REPLAY, "submit", url, path, "--name", "DESK TOP"],
                               capture_output=True, text=True, timeout=60)
        self.assertEqual(again.returncode, 1, again)
        self.assertIn("on the board already", again.stdout)

    def test_wrong_routes_and_methods(self):
        for method, path, status in (("GET", "/api/runs/999999", 404), ("GET", "/api/runs/0", 404),
                                     ("GET", "/api/runs/abc", 404), ("GET", "/api/runs/1x/replay", 404),
                                     ("GET", "/api/runs/999999/replay", 404), ("GET", "/nowhere", 404),
                                     ("DELETE", "/api/board", 405), ("GET", "/api/runs", 405),
                                     ("GET", "/api/starts", 405), ("GET", "/play/", 404)):
            with self.subTest(f"{method} {path}"):
                self.assertEqual(self.server.request(method, path)[0], status)


class Board(unittest.TestCase):
    def test_order_ties_and_pages(self):
        with fresh_server() as server:
            runs = boardlib.recordings(40)
            sent = []
            for n, recording in enumerate(runs):
                status, body, _ = server.submit(recording, f"P{n}")
                self.assertEqual(status, 201, body)
                sent.append(body)
            board = server.whole_board()
            # By score, and on a tie the earlier submission first.
            expected = sorted(sent, key=lambda r: (-r["score"], r["id"]))
            self.assertEqual([r["id"] for r in board], [r["id"] for r in expected])
            self.assertEqual([r["rank"] for r in board], list(range(1, 41)))
            self.assertGreater(len(sent), len({r["score"] for r in sent}), "the recordings hold no tie")
            # The rank each run got when it came: behind every earlier run of its score or more.
            for n, r in enumerate(sent):
                self.assertEqual(r["rank"], 1 + sum(x["score"] >= r["score"] for x in sent[:n]), r)
            for r in board:
                self.assertEqual(server.json("GET", f"/api/runs/{r['id']}")[1]["rank"], r["rank"])
            page = server.board(limit=7, offset=10)
            self.assertEqual([r["id"] for r in page], [r["id"] for r in board[10:17]])
            self.assertEqual([r["rank"] for r in page], list(range(11, 18)))
            self.assertEqual(len(server.json("GET", "/api/board")[1]["runs"]), 20)
            for query in ("limit=101", "limit=0", "limit=-1", "limit=x", "offset=-1", "offset=1e3"):
                with self.subTest(query):
                    self.assertEqual(server.request("GET", "/api/board?" + query)[0], 400)

    def test_the_page(self):
        with fresh_server() as server:
            status, body, _ = server.submit(boardlib.recordings(1)[0], "PAGE ONE")
            self.assertEqual(status, 201)
            status, headers, page = server.request("GET", "/")
            self.assertEqual(status, 200)
            self.assertTrue(headers["Content-Type"].startswith("text/html"))
            page = page.decode()
            run = body["id"]
            for piece in ("PAGE ONE", f'href="/api/runs/{run}/replay"',
                          f'href="/play/?replay=/api/runs/{run}/replay"',
                          "not prove that a person played it", "<b>Timed</b>", "<b>Verified</b>",
                          f">{body['score']}<"):
                self.assertIn(piece, page)


class Site(unittest.TestCase):
    def test_the_site_is_served_from_memory(self):
        site = boardlib.temporary_folder()
        os.makedirs(f"{site}/sub")
        files = {"index.html": b"<!DOCTYPE html><title>game</title>", "game.wasm": b"\0asm\1\0\0\0",
                 "sub/page.js": b"let a = 1;"}
        for name, data in files.items():
            with open(f"{site}/{name}", "wb") as f:
                f.write(data)
        with fresh_server("--site", site) as server:
            for path, status, data, kind in (("/play/", 200, files["index.html"], "text/html"),
                                             ("/play/index.html", 200, files["index.html"], "text/html"),
                                             ("/play/game.wasm", 200, files["game.wasm"], "application/wasm"),
                                             ("/play/sub/page.js", 200, files["sub/page.js"], "text/javascript"),
                                             ("/play/../board.sqlite", 404, None, None),
                                             ("/play/sub/../index.html", 404, None, None),
                                             ("/play/%2e%2e/etc/passwd", 404, None, None),
                                             ("/play/missing.js", 404, None, None)):
                with self.subTest(path):
                    got, headers, body = server.request("GET", path)
                    self.assertEqual(got, status)
                    if data is not None:
                        self.assertEqual(body, data)
                        self.assertTrue(headers["Content-Type"].startswith(kind), headers["Content-Type"])
            status, headers, _ = server.request("GET", "/play")
            self.assertEqual((status, headers["Location"]), (301, "/play/"))


class Schema(unittest.TestCase):
    def test_an_older_schema_is_upgraded_and_keeps_its_runs(self):
        folder = boardlib.temporary_folder()
        path = f"{folder}/old.sqlite"
        recording = boardlib.recordings(1)[0]
        db = sqlite3.connect(path)
        db.executescript(
            "CREATE TABLE schema_version (version INTEGER NOT NULL); INSERT INTO schema_version VALUES (1);"
            "CREATE TABLE runs (id INTEGER PRIMARY KEY AUTOINCREMENT, identity TEXT NOT NULL UNIQUE,"
            " name TEXT NOT NULL, score INTEGER NOT NULL, level INTEGER NOT NULL, frames INTEGER NOT NULL,"
            " submitted INTEGER NOT NULL, replay BLOB NOT NULL);"
            "CREATE INDEX runs_by_rank ON runs (score DESC, submitted, id);")
        header = boardlib.info(recording)
        db.execute("INSERT INTO runs (identity, name, score, level, frames, submitted, replay)"
                   " VALUES (?, 'OLD', ?, ?, ?, 1700000000000, ?)",
                   (header["identity"], int(header["score"]), int(header["level"]), int(header["frames"]),
                    recording))
        db.commit()
        db.close()
        with Server(f"sqlite:{path}") as server:
            board = server.whole_board()
            self.assertEqual([(r["name"], r["timed"], r["submitted"]) for r in board],
                             [("OLD", False, "2023-11-14T22:13:20.000Z")])
            self.assertEqual(server.submit(recording, "NEW")[0], 409)
            self.assertEqual(server.request("POST", "/api/starts")[0], 200)
        db = sqlite3.connect(path)
        self.assertEqual(db.execute("SELECT version FROM schema_version").fetchall(), [(2,)])
        db.execute("UPDATE schema_version SET version = 99")
        db.commit()
        db.close()
        r = subprocess.run([boardlib.BOARD, "--listen", "127.0.0.1:0", "--database", f"sqlite:{path}"],
                           capture_output=True, timeout=30)
        self.assertEqual(r.returncode, 1)
        self.assertIn(b"newer than this board's", r.stderr)


class CommandLine(unittest.TestCase):
    def run_board(self, *args, env=None):
        return subprocess.run([boardlib.BOARD, *args], capture_output=True, timeout=30, env=env)

    def test_help_version_and_bad_options(self):
        r = self.run_board("--help")
        self.assertEqual(r.returncode, 0)
        for option in (b"--listen", b"--database", b"--submissions-per-minute", b"--verifiers", b"--site",
                       b"--verifier"):
            self.assertIn(option, r.stdout)
        r = self.run_board("--version")
        self.assertRegex(r.stdout.decode(), r"^starshards-board \d+\.\d+\.\d+\n$")
        for args in (["--listen", "nowhere"], ["--listen", "127.0.0.1:70000"], ["--verifiers", "0"],
                     ["--submissions-per-minute", "-1"], ["--database", "mysql://x"], ["--bogus"],
                     ["--listen"]):
            with self.subTest(args):
                r = self.run_board(*args)
                self.assertEqual(r.returncode, 2, r)
                self.assertTrue(r.stderr.startswith(b"starshards-board: "), r.stderr)

    def test_the_default_database_follows_xdg_data_home(self):
        home = boardlib.temporary_folder()
        for data_home, expected in ((f"{home}/data", f"{home}/data/starshards-board/board.sqlite"),
                                    ("relative/data", f"{home}/.local/share/starshards-board/board.sqlite"),
                                    (None, f"{home}/.local/share/starshards-board/board.sqlite")):
            with self.subTest(data_home):
                env = {"HOME": home, "PATH": os.environ["PATH"]}
                if data_home:
                    env["XDG_DATA_HOME"] = data_home
                p = boardlib.start_process([boardlib.BOARD, "--listen", "127.0.0.1:0"], env=env,
                                           stderr=subprocess.PIPE)
                line = p.stderr.readline().decode()
                p.terminate()
                p.wait()
                self.assertIn(f"sqlite:{expected}", line)
                self.assertTrue(os.path.isfile(expected))


if __name__ == "__main__":
    unittest.main()
