"""What the board's cases share: the real server started on a free port of 127.0.0.1,
requests to it, genuine recordings made by starshards-replay, and their damaged copies.

Every process a case starts dies with the case: each is told to (PR_SET_PDEATHSIG) when
started, and is ended at exit in any case."""
import atexit
import ctypes
import http.client
import json
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

BOARD = os.environ.get("STARSHARDS_BOARD", "")
REPLAY = os.environ.get("STARSHARDS_REPLAY", "")

# AddressSanitizer's shadow memory cannot live under a limit of the address space: the
# sanitized build's verifier runs without one (a case that sets its own still has it).
SANITIZED_OPTIONS = ["--verify-memory", "0"] if os.environ.get("STARSHARDS_SANITIZED") else []

_libc = ctypes.CDLL(None, use_errno=True)
PR_SET_PDEATHSIG = 1
_started = []
_folders = []


def _die_with_parent():
    _libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def _end_all():
    for p in _started:
        if p.poll() is None:
            p.kill()
            p.wait()
    for f in _folders:
        shutil.rmtree(f, ignore_errors=True)


atexit.register(_end_all)
signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))


def start_process(args, **kwargs):
    """A child of this process that dies with it. Start it from the main thread: the
    parent-death signal follows the thread that started it."""
    p = subprocess.Popen(args, preexec_fn=_die_with_parent, **kwargs)
    _started.append(p)
    return p


def temporary_folder(prefix="board-"):
    path = tempfile.mkdtemp(prefix=prefix)
    _folders.append(path)
    return path


def new_database():
    """A board of its own for one case: a SQLite file here; the PostgreSQL cases put a
    database of their cluster in its place."""
    return f"sqlite:{temporary_folder()}/board.sqlite"


def stored_runs(database):
    """(identity, score, replay) of every run the store holds, read past the board."""
    if database.startswith("sqlite:"):
        import sqlite3
        db = sqlite3.connect(database[7:])
        try:
            return list(db.execute("SELECT identity, score, replay FROM runs"))
        finally:
            db.close()
    out = subprocess.run(["psql", "-X", "-At", "-F", " ", "-d", database, "-c",
                          "SELECT identity, score, encode(replay, 'hex') FROM runs"],
                         capture_output=True, check=True, text=True).stdout
    return [(i, int(s), bytes.fromhex(h)) for i, s, h in (line.split(" ") for line in out.splitlines())]


class Server:
    """The board, serving on a port the kernel chose; its standard error kept in log."""

    def __init__(self, database, *options, verifier=None, wrapper=(), env=None):
        self.database = database
        self.options = list(options)
        self.verifier = verifier or REPLAY
        self.wrapper = list(wrapper)
        self.env = env
        self.log = []
        self.process = None
        self.port = None

    def start(self, port=0):
        return self.launch(port).wait_started()

    def launch(self, port=0):
        """Starts the process; wait_started() then waits for it to serve."""
        args = self.wrapper + [BOARD, "--listen", f"127.0.0.1:{port}", "--database", self.database,
                               "--verifier", self.verifier] + SANITIZED_OPTIONS + self.options
        self.process = start_process(args, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, env=self.env)
        return self

    def wait_started(self):
        first = self.process.stderr.readline().decode(errors="replace")
        m = re.search(r"serving http://127\.0\.0\.1:(\d+)/", first)
        if not m:
            rest = self.process.stderr.read().decode(errors="replace") if self.process.poll() is not None else ""
            raise RuntimeError(f"the board did not start: {first}{rest}")
        self.port = int(m.group(1))
        self.log.append(first)
        threading.Thread(target=self._keep_log, daemon=True).start()
        return self

    def _keep_log(self):
        for line in self.process.stderr:
            self.log.append(line.decode(errors="replace"))

    def __enter__(self):
        return self.start() if self.process is None else self

    def __exit__(self, *_):
        self.stop()

    def stop(self, sig=signal.SIGTERM):
        if self.process and self.process.poll() is None:
            self.process.send_signal(sig)
            try:
                self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        return self.process.returncode if self.process else None

    def alive(self):
        return self.process.poll() is None

    def connection(self, timeout=60):
        return http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)

    def request(self, method, path, body=None, headers=None, timeout=60):
        c = self.connection(timeout)
        try:
            c.request(method, path, body=body, headers=headers or {})
            r = c.getresponse()
            data = r.read()
            return r.status, dict(r.getheaders()), data
        finally:
            c.close()

    def json(self, method, path, body=None, headers=None):
        status, headers, data = self.request(method, path, body, headers)
        return status, json.loads(data) if data else None, headers

    def submit(self, recording, name="ACE", token=None):
        path = f"/api/runs?name={name.replace(' ', '%20')}" + (f"&start={token}" if token else "")
        return self.json("POST", path, recording)

    def start_token(self):
        status, body, _ = self.json("POST", "/api/starts")
        assert status == 200, (status, body)
        return body["token"]

    def board(self, limit=100, offset=0):
        status, body, _ = self.json("GET", f"/api/board?limit={limit}&offset={offset}")
        assert status == 200, (status, body)
        return body["runs"]

    def whole_board(self):
        runs, offset = [], 0
        while True:
            page = self.board(100, offset)
            runs += page
            if len(page) < 100:
                return runs
            offset += 100


def raw_exchange(port, data, timeout=15):
    """Sends data as it is and returns what comes back until the server closes."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        s.sendall(data)
        got = b""
        try:
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    break
                got += chunk
        except (ConnectionResetError, socket.timeout):
            pass
        return got


def status_of(raw):
    m = re.match(rb"HTTP/1\.1 (\d{3})", raw)
    return int(m.group(1)) if m else None


# ---- recordings -----------------------------------------------------------------

def make_recording(seed, script_lines, folder):
    """A genuine recording, made by starshards-replay from a script of keys."""
    keys = os.path.join(folder, f"keys-{seed}-{len(script_lines)}")
    out = os.path.join(folder, f"run-{seed}-{len(script_lines)}.replay")
    with open(keys, "w") as f:
        f.write("".join(line + "\n" for line in script_lines))
    subprocess.run([REPLAY, "make", "--seed", str(seed), "--keys", keys, out], check=True,
                   stdout=subprocess.DEVNULL)
    with open(out, "rb") as f:
        return f.read()


def script_for(n):
    """A short game that shoots and turns: a different one for every n."""
    import random
    rng = random.Random(n)
    lines, frame = [], 5
    for _ in range(rng.randint(6, 30)):
        key = rng.choice(["space", "space", "left", "right", "up"])
        frame += rng.randint(3, 60)
        lines.append(f"{frame} press {key}")
        frame += rng.randint(2, 40)
        lines.append(f"{frame} release {key}")
    return lines


def recordings(count):
    """The first count of the recordings the suite's fixture made (make_recordings.py)."""
    folder = os.environ["STARSHARDS_RECORDINGS"]
    names = sorted(os.listdir(folder))[:count]
    assert len(names) == count, f"{folder} holds {len(names)} recordings, not {count}"
    out = []
    for name in names:
        with open(os.path.join(folder, name), "rb") as f:
            out.append(f.read())
    return out


def info(recording):
    r = subprocess.run([REPLAY, "info", "-"], input=recording, capture_output=True, check=True)
    return dict(line.split(": ", 1) for line in r.stdout.decode().splitlines() if ": " in line)


# The file's layout (docs/replay-format.md), as far as the damaged copies need it: a
# 40-byte header, then each part's 1988-byte start, its input (a length, then two bytes
# an entry: a wait and a code), its checks (a count, then 8 bytes each), and last the
# end: frames, score, level, over (4 bytes each) and a hash (8).
HEADER = 40
PART_START = 1988
WORLD_IN_PART = 4 + 8 + 4 * 35  # after the frames, the time and the random sequence
END = 24
PART_END = 16


def single_part(recording):
    """(start, inputs, checks, part's end) of a one-part recording, each as bytes."""
    at = HEADER
    start = recording[at:at + PART_START]
    at += PART_START
    (length,) = struct.unpack_from("<I", recording, at)
    inputs = recording[at + 4:at + 4 + length]
    at += 4 + length
    (count,) = struct.unpack_from("<I", recording, at)
    at += 4
    checks = recording[at:at + 8 * count]
    at += 8 * count
    part_end = recording[at:at + PART_END]
    assert at + PART_END + END == len(recording), "not a one-part recording"
    return start, inputs, checks, part_end


def with_score(recording, score):
    b = bytearray(recording)
    struct.pack_into("<I", b, len(b) - 20, score)
    return bytes(b)


def with_input_changed(recording):
    """The first press becomes a press of another key at the same frame."""
    b = bytearray(recording)
    first_entry = HEADER + PART_START + 4
    code = b[first_entry + 1]
    b[first_entry + 1] = (code & 0xF0) | ((code & 0x0F) + 1) % 6
    return bytes(b)


def with_other_rules(recording):
    """The header names rules other than the game's (its 64-bit rules identity, after the
    magic, the format and the generator)."""
    b = bytearray(recording)
    b[12] ^= 0xFF
    return bytes(b)


def with_game_under_way(recording):
    """The first part begins in a world with a game pending: a continued game."""
    b = bytearray(recording)
    struct.pack_into("<I", b, HEADER + WORLD_IN_PART, 1)
    return bytes(b)


def lengthened(recording, frames):
    """The recording's one part made frames long, its checks filled to match: a well
    formed file that claims that much play."""
    start, inputs, checks, part_end = single_part(recording)
    start = struct.pack("<I", frames) + start[4:]
    count = frames // 50
    checks = checks + checks[-8:] * (count - len(checks) // 8)
    end = recording[-END:]
    end = struct.pack("<I", frames) + end[4:]
    return (recording[:HEADER] + start + struct.pack("<I", len(inputs)) + inputs +
            struct.pack("<I", count) + checks + part_end + end)


# ---- load -----------------------------------------------------------------------

class Load:
    """clients threads sending the recordings between them, each retrying a 503 after a
    moment as a good client does, while readers read the board; what each got is kept.
    port() gives the board's port at each request, so that a board started again can
    take over."""

    def __init__(self, port, recordings, clients=20, readers=2, name="LOAD", most_seconds=240):
        self.port = port
        self.recordings = recordings
        self.clients = clients
        self.readers = readers
        self.name = name
        self.answers = {}        # recording index -> (status, body) of its last answer
        self.accepted = {}       # recording index -> the 201's body
        self.board_seconds = []  # each GET /api/board's time
        self.lost = 0            # requests that got no answer
        self.retried = 0
        self._lock = threading.Lock()
        self._done = threading.Event()
        self._deadline = time.monotonic() + most_seconds

    def _post(self, index):
        c = http.client.HTTPConnection("127.0.0.1", self.port(), timeout=60)
        try:
            c.request("POST", f"/api/runs?name={self.name}", body=self.recordings[index])
            r = c.getresponse()
            data = r.read()
            return r.status, json.loads(data) if data else None
        finally:
            c.close()

    def _send(self, indices):
        for index in indices:
            while time.monotonic() < self._deadline:
                try:
                    status, body = self._post(index)
                except (OSError, http.client.HTTPException):
                    with self._lock:
                        self.lost += 1
                    time.sleep(0.2)
                    continue
                with self._lock:
                    self.answers[index] = (status, body)
                    if status == 201:
                        self.accepted[index] = body
                if status == 503:
                    with self._lock:
                        self.retried += 1
                    time.sleep(0.1)
                    continue
                break

    def _read(self):
        while not self._done.is_set():
            began = time.monotonic()
            try:
                c = http.client.HTTPConnection("127.0.0.1", self.port(), timeout=60)
                c.request("GET", "/api/board?limit=100")
                r = c.getresponse()
                r.read()
                c.close()
                if r.status == 200:
                    with self._lock:
                        self.board_seconds.append(time.monotonic() - began)
            except (OSError, http.client.HTTPException):
                time.sleep(0.05)

    def start(self):
        self.began = time.monotonic()
        self._senders = [threading.Thread(target=self._send, args=(range(n, len(self.recordings), self.clients),))
                         for n in range(self.clients)]
        self._readers = [threading.Thread(target=self._read) for _ in range(self.readers)]
        for t in self._senders + self._readers:
            t.start()
        return self

    def wait(self):
        for t in self._senders:
            t.join()
        self.seconds = time.monotonic() - self.began
        self._done.set()
        for t in self._readers:
            t.join()
        return self


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(len(ordered) * p / 100))]


def check_board_holds(test, runs, load, infos):
    """Every 201 is on the board with the score the recording plays to, and the board
    is in its order: by score, an earlier submission first on a tie."""
    by_id = {r["id"]: r for r in runs}
    for index, body in load.accepted.items():
        test.assertIn(body["id"], by_id, f"run {body['id']} was answered 201 and is not on the board")
        test.assertEqual(by_id[body["id"]]["score"], int(infos[index]["score"]))
    keys = [(-r["score"], r["submitted"], r["id"]) for r in runs]
    test.assertEqual(keys, sorted(keys))
    test.assertEqual([r["rank"] for r in runs], list(range(1, len(runs) + 1)))


# ---- PostgreSQL -----------------------------------------------------------------

PG_BIN = "/usr/lib/postgresql/15/bin"


class Postgres:
    """A PostgreSQL 15 cluster of the case's own in a temporary folder, reached over a
    Unix socket there and nowhere else. As root its server runs as nobody, which
    PostgreSQL requires; it dies with the case."""

    def __init__(self):
        self.folder = temporary_folder("board-pg-")
        self.data = os.path.join(self.folder, "data")
        self.as_user = []
        if os.getuid() == 0:
            subprocess.run(["chown", "nobody:nogroup", self.folder], check=True)
            self.as_user = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--pdeathsig=KILL"]
        self.databases = 0
        subprocess.run(self.as_user + [f"{PG_BIN}/initdb", "-D", self.data, "-A", "trust", "-U", "board",
                                       "--no-sync", "-E", "UTF8", "--locale=C"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.process = start_process(self.as_user + [f"{PG_BIN}/postgres", "-D", self.data, "-k", self.folder,
                                                     "-c", "listen_addresses=", "-c", "max_connections=200",
                                                     "-c", "fsync=on", "-c", "synchronous_commit=on"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 60
        while subprocess.run([f"{PG_BIN}/pg_isready", "-q", "-h", self.folder]).returncode != 0:
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("PostgreSQL did not start")
            time.sleep(0.1)

    def uri(self, name):
        return f"postgresql://board@/{name}?host={self.folder}"

    def new_database(self):
        self.databases += 1
        name = f"board{self.databases}"
        subprocess.run([f"{PG_BIN}/createdb", "-h", self.folder, "-U", "board", name], check=True)
        return self.uri(name)

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGINT)
            try:
                self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def postgres_available():
    return os.path.isfile(f"{PG_BIN}/initdb") and os.path.isfile(f"{PG_BIN}/postgres")
