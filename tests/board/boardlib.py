"""What the board's script tests and benchmarks share: the real xelto-board started on 127.0.0.1,
a PostgreSQL 15 cluster of their own, games recorded by xelto-sim, and a small HTTP client.
Nothing but Python's standard library (and the zstd program for compressed bodies)."""
import http.client
import json
import os
import random
import re
import signal
import socket
import subprocess
import tempfile
import threading
import time

SKIP = 77
HERE = os.path.dirname(os.path.abspath(__file__))


class Skip(Exception):
    """A part this machine lacks: the test says so in one line and exits with 77."""


def arguments():
    """The command line every script test of the board takes: the programs and the folders."""
    import argparse
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True, help="xelto-board")
    ap.add_argument("--sim", required=True, help="xelto-sim")
    ap.add_argument("--game", required=True, help="the build's game folder")
    ap.add_argument("--src", required=True, help="the source folder")
    return ap


def finish(tmp, passed, status=0):
    """The exit status: the test's folder kept, with its logs, when it failed."""
    if not passed:
        print("the logs are in", tmp)
        return 1
    import shutil
    shutil.rmtree(tmp, ignore_errors=True)
    return status


def absolute(args):
    """The paths among a command line's arguments, absolute: the programs run in other folders."""
    for name in ("program", "sim", "game", "src", "site", "shots"):
        if getattr(args, name, None):
            setattr(args, name, os.path.abspath(getattr(args, name)))


def wait_for(done, timeout=60.0, what="it", step=0.02):
    end = time.monotonic() + timeout
    while True:
        value = done()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError("waited %.0f s for %s" % (timeout, what))
        time.sleep(step)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


# ---- HTTP -------------------------------------------------------------------------------------

class Answer:
    def __init__(self, status, headers, body):
        self.status, self.headers, self.body = status, headers, body

    def json(self):
        return json.loads(self.body)

    def header(self, name):
        return self.headers.get(name.lower())


def request(port, method, path, body=None, headers=None, timeout=30):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    try:
        h = dict(headers or {})
        if body is not None and "Content-Type" not in h:
            h["Content-Type"] = "application/octet-stream"
        c.request(method, path, body=body, headers=h)
        r = c.getresponse()
        return Answer(r.status, {k.lower(): v for k, v in r.getheaders()}, r.read())
    finally:
        c.close()


# ---- the board --------------------------------------------------------------------------------

class Board:
    """xelto-board on 127.0.0.1 and a port it chooses, its lines in a file of its own."""

    def __init__(self, program, data, workdir, db=None, args=(), name="board", worker=False):
        self.program, self.data, self.workdir = program, data, workdir
        self.db = db or os.path.join(workdir, name + ".db")
        self.args = list(args)
        self.name = name
        self.worker = worker
        self.proc = None
        self.port = None
        self.log_path = os.path.join(workdir, name + ".log")
        self.starts = 0

    def start(self, timeout=60):
        argv = [self.program, "--db", self.db, "--data", self.data] + self.args
        if self.worker:
            argv.append("--worker")
        else:
            argv += ["--listen", "127.0.0.1:%d" % (self.port or 0)]
        self.starts += 1
        log = open(self.log_path, "ab")
        log.write(b"---- start %d\n" % self.starts)
        log.flush()
        offset = log.tell()
        self.proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                     start_new_session=True)
        log.close()
        if self.worker:
            wait_for(lambda: b"re-play workers on" in self._log_from(offset) or self._dead(),
                     timeout, "the worker to start")
        else:
            m = wait_for(lambda: re.search(rb"listening on http://127\.0\.0\.1:(\d+)/",
                                           self._log_from(offset)) or self._dead(),
                         timeout, "the board to listen")
            if not hasattr(m, "group"):
                raise AssertionError("the board ended at its start:\n" + self.log())
            self.port = int(m.group(1))
        if self.proc.poll() is not None:
            raise AssertionError("the board ended at its start:\n" + self.log())
        return self

    def _dead(self):
        return self.proc.poll() is not None

    def _log_from(self, offset):
        with open(self.log_path, "rb") as f:
            f.seek(offset)
            return f.read()

    def log(self):
        with open(self.log_path, "rb") as f:
            return f.read().decode(errors="replace")

    def kill(self, sig=signal.SIGKILL):
        if self.proc and self.proc.poll() is None:
            os.killpg(self.proc.pid, sig)
            self.proc.wait(timeout=60)

    def stop(self):
        self.kill(signal.SIGTERM)

    def get(self, path, **kw):
        return request(self.port, "GET", path, **kw)

    def post(self, path, body, headers=None, **kw):
        return request(self.port, "POST", path, body=body, headers=headers, **kw)

    def submit(self, replay, player, token=None, address=None, zstd=False):
        h = {"X-Xelto-Player": player}
        if token:
            h["Authorization"] = "Bearer " + token
        if address:
            h["X-Forwarded-For"] = address
        body = replay.encode() if isinstance(replay, str) else replay
        if zstd:
            body = zstd_compress(body)
            h["Content-Encoding"] = "zstd"
        return self.post("/v1/runs", body, h)

    def run(self, run_id):
        return self.get("/v1/runs/" + run_id).json()

    def finished(self, run_id, timeout=120):
        return wait_for(lambda: (lambda r: r if r["status"] != "queued" else None)(self.run(run_id)),
                        timeout, "run %s to be re-played" % run_id)


class PgCluster:
    """A PostgreSQL 15 cluster of the test's own (tests/board/pg_cluster.sh)."""

    def __init__(self, workdir, databases=("board",)):
        self.dir = os.path.join(workdir, "pg")
        self.port = free_port()
        r = subprocess.run(["bash", os.path.join(HERE, "pg_cluster.sh"), "start", self.dir,
                            str(self.port)] + list(databases), capture_output=True, text=True)
        if r.returncode == SKIP:
            raise Skip(r.stderr.strip())
        if r.returncode != 0:
            raise AssertionError("PostgreSQL did not start: " + r.stderr)
        self.url = r.stdout.strip()

    def database(self, name):
        return "postgresql://board@127.0.0.1:%d/%s" % (self.port, name)

    def stop(self):
        subprocess.run(["bash", os.path.join(HERE, "pg_cluster.sh"), "stop", self.dir],
                       capture_output=True)


def zstd_compress(data, level=19):
    return subprocess.run(["zstd", "-q", "-c", "-%d" % level], input=data,
                          capture_output=True, check=True).stdout


def zstd_decompress(data):
    return subprocess.run(["zstd", "-q", "-d", "-c"], input=data, capture_output=True,
                          check=True).stdout


# ---- games ------------------------------------------------------------------------------------

class Games:
    """Games recorded by xelto-sim from input files, in a folder of their own."""

    def __init__(self, sim, game_dir, src, workdir):
        self.sim, self.game_dir, self.src = sim, game_dir, src
        self.dir = os.path.join(workdir, "games")
        os.makedirs(self.dir, exist_ok=True)
        self.count = 0
        self.lock = threading.Lock()

    def record(self, lines, frames, rank=1):
        with self.lock:
            self.count += 1
            base = os.path.join(self.dir, "g%d" % self.count)
        with open(base + ".ini", "w") as f:
            f.write("[button]\nshot=0\ndash=1\n[env]\nhis=0\ngamelv=%d\n" % rank)
        with open(base + ".txt", "w") as f:
            f.write("\n".join(lines) + "\n")
        subprocess.run([self.sim, "--ini", base + ".ini", "--frames", str(frames), "--input",
                        base + ".txt", "--record", base + ".xrp"], cwd=self.game_dir,
                       check=True, capture_output=True)
        with open(base + ".xrp") as f:
            return f.read()

    def clear(self):
        """The committed rank-3 clear: 103900 points, cleared."""
        path = os.path.join(self.src, "tests", "scenarios", "clear_rank3.txt")
        lines = [ln.rstrip("\n") for ln in open(path) if not ln.startswith("#")]
        return self.record(lines, len(lines))

    def random(self, seed, frames=600, rank=1):
        """A fresh game: fire on the title screen, then random input (never a copy of another)."""
        return self.record(random_lines(seed, frames), frames + 1, rank)


def random_lines(seed, frames):
    rnd = random.Random(seed)
    lines = ["0 0 1"]
    for _ in range(frames):
        lines.append("%d %d %x" % (rnd.randint(-1, 1), rnd.randint(-1, 1), rnd.randint(0, 3)))
    return lines


def edit(text, old, new, count=1):
    assert old in text, "no %r in the replay" % old
    return text.replace(old, new, count)


def as_practice(text, line):
    """A replay's header made a practice game's: its practice line, and no title line (a practice
    game starts at its start point, not from the title screen)."""
    text = re.sub(r"\ntitle [^\n]*", "", text, count=1)
    return edit(text, "\nseed", "\npractice " + line + "\nseed")


def tmpdir(prefix):
    d = tempfile.mkdtemp(prefix=prefix, dir="/tmp")
    os.chmod(d, 0o711)
    return d


def fresh_games(games, count, frames, jobs=6, first_seed=1000, rank=None):
    """`count` fresh random games, recorded `jobs` at a time (xelto-sim runs), at ranks 1..20
    unless one is given."""
    import concurrent.futures
    def one(i):
        return games.random(first_seed + i, frames, rank or 1 + i % 20)
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        return list(pool.map(one, range(count)))
