#!/usr/bin/env python3
"""The board under attack: a fuzzer's recordings, a thousand random bodies, a client
that sends a byte a second, 200 connections held open, bodies announced larger than
they are, floods past the rate and the queue, and verifiers that hang, spin, hoard
memory or lie. Through all of it the board stays up and serves the next player."""
import concurrent.futures
import os
import random
import socket
import stat
import subprocess
import threading
import time
import unittest

import boardlib
from boardlib import Server

HERE = os.path.dirname(os.path.abspath(__file__))


def fresh_server(*options, **kwargs):
    return Server(boardlib.new_database(), "--submissions-per-minute", "0", *options, **kwargs)


def mutate(rng, data):
    b = bytearray(data)
    for _ in range(rng.randint(1, 4)):
        kind = rng.randrange(5)
        if kind == 0 and b:
            i = rng.randrange(len(b))
            b[i] ^= 1 << rng.randrange(8)
        elif kind == 1 and b:
            b = b[:rng.randrange(len(b))]
        elif kind == 2:
            at = rng.randrange(len(b) + 1)
            b[at:at] = os.urandom(rng.randint(1, 64))
        elif kind == 3 and len(b) >= 4:
            # A length or a count anywhere set to something large.
            at = rng.randrange(len(b) - 3)
            b[at:at + 4] = rng.choice([0xFFFFFFFF, 0x7FFFFFFF, 1 << 20, 0]).to_bytes(4, "little")
        elif kind == 4 and b:
            i = rng.randrange(len(b))
            b[i] = rng.randrange(256)
    return bytes(b)


class Bodies(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = fresh_server().start()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def assert_serves(self):
        self.assertTrue(self.server.alive())
        self.assertEqual(self.server.request("GET", "/api/board")[0], 200)

    def send_all(self, bodies):
        def one(body):
            return self.server.json("POST", "/api/runs?name=FUZZ", body)[0]

        with concurrent.futures.ThreadPoolExecutor(8) as pool:
            return list(pool.map(one, bodies))

    def test_a_fuzzers_recordings(self):
        rng = random.Random(int(os.environ.get("STARSHARDS_FUZZ_SEED", "32")))
        genuine = boardlib.recordings(20)
        bodies = [mutate(rng, rng.choice(genuine)) for _ in range(400)]
        statuses = self.send_all(bodies)
        self.assertLessEqual(set(statuses), {201, 400, 409, 422}, statuses)
        self.assertGreater(statuses.count(400) + statuses.count(422), 300)
        # What was accepted verifies as the board played it.
        for run in self.server.whole_board():
            status, _, data = self.server.request("GET", f"/api/runs/{run['id']}/replay")
            self.assertEqual(int(boardlib.info(data)["score"]), run["score"])
        self.assert_serves()

    def test_a_thousand_random_bodies(self):
        rng = random.Random(1000)
        bodies = []
        for n in range(1000):
            size = rng.choice([0, 1, 8, 40, 100, 2000, 30000, 300000])
            body = os.urandom(size)
            if n % 3 == 0:
                body = b"SSREPLAY" + body
            bodies.append(body)
        statuses = self.send_all(bodies)
        self.assertEqual(set(statuses), {400}, [s for s in statuses if s != 400][:10])
        self.assert_serves()

    def test_a_head_too_large_and_one_that_is_no_http(self):
        raw = boardlib.raw_exchange(self.server.port,
                                    b"GET /api/board HTTP/1.1\r\nX-Big: " + b"a" * 20000 + b"\r\n\r\n")
        self.assertEqual(boardlib.status_of(raw), 431, raw[:100])
        raw = boardlib.raw_exchange(self.server.port, b"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03" * 10)
        self.assertEqual(boardlib.status_of(raw), 400, raw[:100])
        self.assert_serves()


class SlowClients(unittest.TestCase):
    def test_slow_heads_idle_connections_and_short_bodies(self):
        with fresh_server() as server:
            outcome = {}

            def byte_a_second():
                start = time.monotonic()
                head = b"GET /api/board HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Padding: " + b"p" * 40 + b"\r\n\r\n"
                with socket.create_connection(("127.0.0.1", server.port), timeout=20) as s:
                    try:
                        for byte in head:
                            s.sendall(bytes([byte]))
                            time.sleep(1)
                        outcome["slow"] = ("answered", time.monotonic() - start, s.recv(100))
                    except OSError:
                        outcome["slow"] = ("closed", time.monotonic() - start, b"")

            def short_body(hold):
                start = time.monotonic()
                with socket.create_connection(("127.0.0.1", server.port), timeout=45) as s:
                    s.sendall(b"POST /api/runs?name=SHORT HTTP/1.1\r\nHost: x\r\nContent-Length: 5000\r\n\r\n" +
                              b"SSREPLAY" + b"\0" * 92)
                    if not hold:
                        s.shutdown(socket.SHUT_WR)
                    try:
                        got = s.recv(100)
                    except OSError:
                        got = b""
                    outcome["short-" + ("held" if hold else "ended")] = (got, time.monotonic() - start)

            threads = [threading.Thread(target=byte_a_second), threading.Thread(target=short_body, args=(True,)),
                       threading.Thread(target=short_body, args=(False,))]
            for t in threads:
                t.start()
            # 200 connections held open at once, some with half a head.
            held = []
            for n in range(200):
                s = socket.create_connection(("127.0.0.1", server.port), timeout=30)
                if n % 2:
                    s.sendall(b"GET /api/board HTTP/1.1\r\nHost:")
                held.append(s)
            # Meanwhile a player is served at once, again and again.
            for _ in range(20):
                begun = time.monotonic()
                self.assertEqual(server.request("GET", "/api/board", timeout=5)[0], 200)
                self.assertLess(time.monotonic() - begun, 2)
            # And every held connection is closed by the board at the head's deadline.
            began = time.monotonic()
            for s in held:
                s.settimeout(max(1, 20 - (time.monotonic() - began)))
                self.assertEqual(s.recv(100), b"", "a held connection was answered or kept")
                s.close()
            for t in threads:
                t.join(60)
            kind, seconds, _ = outcome["slow"]
            self.assertEqual(kind, "closed")
            self.assertTrue(9 <= seconds <= 14, seconds)
            got, seconds = outcome["short-ended"]
            self.assertEqual(got, b"")
            self.assertLess(seconds, 5)
            got, seconds = outcome["short-held"]
            self.assertEqual(got, b"")
            self.assertTrue(25 <= seconds <= 40, seconds)
            self.assertTrue(server.alive())
            self.assertEqual(server.request("GET", "/api/board")[0], 200)


class Floods(unittest.TestCase):
    def test_past_the_rate_of_one_address(self):
        runs = boardlib.recordings(6)
        with Server(boardlib.new_database(), "--submissions-per-minute", "3") as server:
            statuses = [server.submit(r, "RATE")[0] for r in runs[:3]]
            self.assertEqual(statuses, [201, 201, 201])
            status, body, headers = server.submit(runs[3], "RATE")
            self.assertEqual(status, 429, body)
            self.assertTrue(1 <= int(headers["Retry-After"]) <= 60, headers)
            self.assertEqual(len(server.whole_board()), 3)
        # Behind a proxy the address is the one it names: each has its own minute.
        with Server(boardlib.new_database(), "--submissions-per-minute", "1", "--behind-proxy") as server:
            for n, address in enumerate(("192.0.2.1", "192.0.2.2")):
                status, _, _ = server.json("POST", "/api/runs?name=PROXY", runs[n], {"X-Real-IP": address})
                self.assertEqual(status, 201)
            status, _, _ = server.json("POST", "/api/runs?name=PROXY", runs[2], {"X-Real-IP": "192.0.2.1"})
            self.assertEqual(status, 429)

    def test_past_the_verifiers_queue(self):
        folder = boardlib.temporary_folder()
        slow = write_verifier(folder, "slow")
        runs = boardlib.recordings(8)
        with fresh_server("--verifiers", "1", "--queue", "1", verifier=slow) as server:
            with concurrent.futures.ThreadPoolExecutor(8) as pool:
                answers = list(pool.map(lambda r: server.submit(r, "QUEUE"), runs))
            statuses = [a[0] for a in answers]
            self.assertIn(503, statuses)
            self.assertIn(201, statuses)
            self.assertLessEqual(set(statuses), {201, 503})
            for status, _, headers in answers:
                if status == 503:
                    self.assertTrue(int(headers["Retry-After"]) > 0)
            self.assertEqual(len(server.whole_board()), statuses.count(201))


def mark(folder, mode):
    return os.path.join(folder, f"mark-{mode}")


def processes_marked(text):
    found = []
    for pid in os.listdir("/proc"):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                if text.encode() in f.read():
                    found.append(int(pid))
        except (OSError, ValueError):
            pass
    return found


def write_verifier(folder, mode, recording=None):
    """A verifier that goes wrong as mode says, once it has told the header of recording
    as starshards-replay does (so that the limits under test meet the verifier alone)."""
    path = os.path.join(folder, f"verifier-{mode}")
    info = os.path.join(folder, f"info-{mode}")
    with open(info, "w") as f:
        if recording is not None:
            f.write(subprocess.run([boardlib.REPLAY, "info", "-"], input=recording, capture_output=True,
                                   check=True).stdout.decode())
    with open(path, "w") as f:
        f.write(f"#!/bin/sh\nexec /usr/bin/python3 {HERE}/hostile_verifier.py {boardlib.REPLAY} {mode} "
                f"{mark(folder, mode)} {info} \"$@\"\n")
    os.chmod(path, stat.S_IRWXU)
    return path


class Verifiers(unittest.TestCase):
    def test_a_verifier_gone_wrong_costs_its_limits_and_no_more(self):
        folder = boardlib.temporary_folder()
        genuine = boardlib.recordings(10)
        # (how it goes wrong, the seconds it may take, a piece of the refusal): 3 s of CPU
        # time, 6 s on the wall clock, 256 MiB.
        for n, (mode, most_seconds, piece) in enumerate((("sleep", 9, "longer than"),
                                                          ("spin", 9, "limits"),
                                                          ("memory", 9, ""),
                                                          ("chatter", 9, ""),
                                                          ("grandchild", 9, "longer than"),
                                                          ("lies", 9, "does not verify"))):
            with self.subTest(mode):
                verifier = write_verifier(folder, mode, genuine[n])
                with fresh_server("--verify-seconds", "3", "--verify-memory", "256", verifier=verifier) as server:
                    began = time.monotonic()
                    status, body, _ = server.submit(genuine[n], "HOSTILE")
                    self.assertEqual(status, 422, body)
                    self.assertIn(piece, body["error"])
                    self.assertLess(time.monotonic() - began, most_seconds)
                    self.assertEqual(server.whole_board(), [])
                    self.assertEqual(server.request("GET", "/api/board")[0], 200)
                    # Every process the verifier started is gone.
                    deadline = time.monotonic() + 5
                    while processes_marked(mark(folder, mode)) and time.monotonic() < deadline:
                        time.sleep(0.05)
                    self.assertEqual(processes_marked(mark(folder, mode)), [], f"{mode}: processes are left")


if __name__ == "__main__":
    unittest.main()
