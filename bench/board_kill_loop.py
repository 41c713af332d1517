#!/usr/bin/env python3
"""Nothing accepted is ever lost: xelto-board killed with SIGKILL at random moments while
submissions are in flight, and started again each time.

    bench/board_kill_loop.py --game build/game [--kills 50] [--db sqlite|postgresql]

Four clients send fresh games (random inputs recorded by xelto-sim, so none is a copy of
another) as fast as the board takes them; a client whose answer was lost with the server sends
the same game again once it is back. After the last restart every run that was answered 202 must
end verified or refused (none lost), every game must be kept once, under the id its first 202
gave (none twice), and no re-play process may outlive its server. A benchmark: the short share in
CI is tests/board/kill.test.sh (5 kills). Only 127.0.0.1; stops by itself."""
import argparse
import http.client
import os
import random
import signal
import sqlite3
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "board"))
import boardlib as bl  # noqa: E402


def children_of(pid):
    """Re-play processes whose server was `pid` (they name it on their command line)."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            cmd = open("/proc/%s/cmdline" % entry, "rb").read().split(b"\0")
        except OSError:
            continue
        if b"--verify-child" in cmd and b"--parent" in cmd:
            if cmd[cmd.index(b"--parent") + 1] == str(pid).encode():
                found.append(int(entry))
    return found


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("--game", required=True, help="the build's game folder (xelto-board, xelto-sim)")
    ap.add_argument("--src", default=os.path.join(here, ".."))
    ap.add_argument("--kills", type=int, default=50)
    ap.add_argument("--db", choices=["sqlite", "postgresql"], default="sqlite")
    ap.add_argument("--clients", type=int, default=4)
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    rnd = random.Random(args.seed)
    tmp = bl.tmpdir("xelto-board-kill-")
    game = os.path.abspath(args.game)
    games = bl.Games(os.path.join(game, "xelto-sim"), game, args.src, tmp)
    pg = None
    db = None
    if args.db == "postgresql":
        try:
            pg = bl.PgCluster(tmp)
        except bl.Skip as e:
            print("SKIP: %s" % e)
            return bl.SKIP
        db = pg.url
    # Enough games for the clients to be sending when each kill comes: each client sends about
    # ten a second.
    count = 50 + 10 * args.clients * args.kills
    started = time.monotonic()
    replays = bl.fresh_games(games, count, 500)
    print("kill loop: %d fresh games recorded in %.1f s" % (count, time.monotonic() - started))
    board = bl.Board(os.path.join(game, "xelto-board"), game, tmp, db=db,
                     args=["--workers", "4", "--frames-per-day", str(1 << 40)])
    board.port = bl.free_port()
    board.start()

    lock = threading.Lock()
    answered = {}      # game -> the id of its first 202
    lost = [0]         # answers lost with the server (the game is sent again)
    mismatched = []    # a game sent again got another id than its first 202
    queue = list(range(count))
    stop = threading.Event()

    def client(n):
        player = "client%d" % n
        token = None
        retry = None
        # A game whose answer was lost is sent again even after the last kill.
        while not stop.is_set() or retry is not None:
            with lock:
                if retry is None and not queue:
                    break
                g = retry if retry is not None else queue.pop(0)
            try:
                a = board.submit(replays[g], player, token=token)
            except (OSError, http.client.HTTPException):  # the server died in the answer
                with lock:
                    lost[0] += 1
                retry = g
                time.sleep(0.05)
                continue
            if a.status == 503:  # the database not ready yet at a restart
                retry = g
                time.sleep(0.05)
                continue
            if a.status != 202:
                raise AssertionError("game %d: %d %s" % (g, a.status, a.body))
            j = a.json()
            token = token or j.get("token")
            with lock:
                if g in answered and answered[g] != j["id"]:
                    mismatched.append((g, answered[g], j["id"]))
                answered.setdefault(g, j["id"])
            retry = None
            time.sleep(rnd_pause(n))

    pauses = [random.Random(args.seed * 100 + n) for n in range(args.clients)]

    def rnd_pause(n):
        return pauses[n].uniform(0.05, 0.15)

    failures = []

    def guarded(n):
        try:
            client(n)
        except Exception as e:  # noqa: BLE001 - a client that stops is a failure of the run
            failures.append("client %d: %r" % (n, e))

    threads = [threading.Thread(target=guarded, args=(n,), daemon=True) for n in range(args.clients)]
    for t in threads:
        t.start()
    restarts = []
    orphans = 0
    for k in range(args.kills):
        time.sleep(rnd.uniform(0.05, 1.2))
        pid = board.proc.pid
        os.kill(pid, signal.SIGKILL)  # the server alone: its re-play processes die with it
        board.proc.wait()
        t = time.monotonic()
        try:
            bl.wait_for(lambda: not children_of(pid), 10, "the re-play processes to end")
        except AssertionError:
            orphans += len(children_of(pid))
        board.start()
        restarts.append(time.monotonic() - t)
    stop.set()
    for t in threads:
        t.join(60)
    # The last start re-plays everything that waits.
    deadline = time.monotonic() + 300
    final = {}
    for g, run_id in sorted(answered.items()):
        while True:
            r = board.run(run_id)
            if r["status"] != "queued" or time.monotonic() > deadline:
                break
            time.sleep(0.1)
        final[g] = r
    statuses = {}
    for r in final.values():
        statuses[r["status"]] = statuses.get(r["status"], 0) + 1
    not_done = [g for g, r in final.items() if r["status"] not in ("verified", "refused")]
    twice = 0
    if args.db == "sqlite":
        con = sqlite3.connect(board.db)
        twice = con.execute("SELECT COUNT(*) FROM (SELECT digest FROM runs GROUP BY digest "
                            "HAVING COUNT(*) > 1)").fetchone()[0]
        kept = con.execute("SELECT COUNT(*) FROM runs").fetchone()[0]
        integrity = con.execute("PRAGMA integrity_check").fetchone()[0]
        con.close()
    else:
        out = subprocess.run(["psql", db, "-At", "-c",
                              "SELECT (SELECT COUNT(*) FROM (SELECT digest FROM runs GROUP BY digest "
                              "HAVING COUNT(*) > 1) t), (SELECT COUNT(*) FROM runs)"],
                             capture_output=True, text=True, check=True).stdout.strip().split("|")
        twice, kept, integrity = int(out[0]), int(out[1]), "ok"
    board.stop()
    if pg:
        pg.stop()
    restarts.sort()
    print("kill loop: %d kills (SIGKILL at 0.05-1.2 s), %d games answered 202 (%d answers lost "
          "with the server and sent again), %s" % (args.kills, len(answered), lost[0],
                                                   ", ".join("%d %s" % (n, s) for s, n in sorted(statuses.items()))))
    print("kill loop: %d runs kept for %d games; %d games kept twice; %d answered with another "
          "id; %d not re-played; %d re-play processes outlived their server; integrity %s"
          % (kept, len(answered), twice, len(mismatched), len(not_done), orphans, integrity))
    if restarts:
        print("kill loop: a restart to listening took %.2f s median (%.2f - %.2f)"
              % (restarts[len(restarts) // 2], restarts[0], restarts[-1]))
    for f in failures:
        print("kill loop: FAIL %s" % f)
    ok = (not failures and not not_done and not twice and not mismatched and not orphans and integrity == "ok"
          and statuses.get("verified", 0) == len(answered) and kept == len(answered))
    if not ok:
        print("FAIL: the logs are in", tmp)
        for g in not_done[:5]:
            print("  not re-played:", final[g])
        return 1
    import shutil
    shutil.rmtree(tmp, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
