#!/usr/bin/env python3
"""The board under load, on 127.0.0.1 only, bounded in count and time (it stops by itself):

    bench/board_load.py --game build/game [--rates 10,100] [--seconds 60] [--frames 1200]
                        [--throughput 1,4,all] [--pg-workers 1,2,4,8] [--games N]

  latency      fresh games (random inputs recorded by xelto-sim for the run, so none is a copy)
               sent at each rate for --seconds, open loop (each at its own moment, whatever the
               answers before it); p50/p95/p99 of the time from sending to the run being listed
               (its status verified: the board writes that and the entry together), and of the
               202's own time;
  throughput   --games fresh games queued at once on SQLite, re-played by 1, 4 and all workers
               of the one board process: re-plays (and frames) a second;
  pg-workers   the same with PostgreSQL: an API process that re-plays nothing and 1, 2, 4, 8
               `xelto-board --worker` processes (one re-play at a time each) on one database.
Each part starts a fresh board. Timings are medians of one run with min and max; the machine's
load average is printed beside them."""
import argparse
import concurrent.futures
import os
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "board"))
import boardlib as bl  # noqa: E402


def pct(values, p):
    if not values:
        return float("nan")
    s = sorted(values)
    return s[min(len(s) - 1, int(round(p / 100.0 * (len(s) - 1))))]


def load():
    return "load %.1f" % os.getloadavg()[0]


def wait_all(board, ids, timeout):
    """The final state of every run (polled until none is queued, or the time is up)."""
    deadline = time.monotonic() + timeout
    done = {}
    pending = list(ids)
    while pending and time.monotonic() < deadline:
        still = []
        for run_id in pending:
            r = board.run(run_id)
            if r["status"] == "queued":
                still.append(run_id)
            else:
                done[run_id] = r
        pending = still
        if pending:
            time.sleep(0.2)
    return done, pending


def latency(args, tmp, games, rate, replays):
    board = bl.Board(args.program, args.game, tmp, name="latency-%d" % rate,
                     args=["--frames-per-day", str(1 << 40)] + args.board_args).start()
    sent = []  # (id, sent at ms, 202 seconds)
    lock = threading.Lock()
    errors = []

    def send(i):
        t = time.time()
        try:
            a = board.submit(replays[i], "load%05d" % i)
        except OSError as e:
            errors.append(str(e))
            return
        took = time.time() - t
        if a.status != 202:
            errors.append("%d %s" % (a.status, a.body[:200]))
            return
        with lock:
            sent.append((a.json()["id"], int(t * 1000), took))

    count = len(replays)
    t0 = time.monotonic()
    late = 0
    with concurrent.futures.ThreadPoolExecutor(64) as pool:
        for i in range(count):
            at = t0 + i / rate
            wait = at - time.monotonic()
            if wait > 0:
                time.sleep(wait)
            elif wait < -0.05:
                late += 1
            pool.submit(send, i)
    sending = time.monotonic() - t0
    done, pending = wait_all(board, [s[0] for s in sent], 120 + count / 10)
    board.stop()
    lat = [done[i]["finished_ms"] - at / 1.0 for i, at, _ in sent if i in done] if done else []
    lat = [x / 1000.0 for x in lat]
    answers = [took for _, _, took in sent]
    frames = [r["frames"] or 0 for r in done.values()]
    verified = sum(1 for r in done.values() if r["status"] == "verified")
    print("%d a second for %.0f s: %d sent (%d later than their moment), %d answered 202, %d "
          "verified, %d still queued, %d errors%s" % (rate, sending, count, late, len(sent),
                                                      verified, len(pending), len(errors),
                                                      (": " + errors[0]) if errors else ""))
    print("  sending to listing: p50 %.3f s, p95 %.3f s, p99 %.3f s (min %.3f, max %.3f); "
          "the 202 itself: p50 %.1f ms, p95 %.1f ms, p99 %.1f ms; games of %.0f frames on "
          "average; %s" % (pct(lat, 50), pct(lat, 95), pct(lat, 99), min(lat or [0]),
                           max(lat or [0]), 1000 * pct(answers, 50), 1000 * pct(answers, 95),
                           1000 * pct(answers, 99), sum(frames) / max(1, len(frames)), load()))
    return pct(lat, 95)


def throughput(label, board, workers_start, replays, stop_workers=None):
    """Queues every replay, then lets the workers go; re-plays a second from the first result to
    the last."""
    ids = []
    for i, r in enumerate(replays):
        a = board.submit(r, "tp%05d" % i)
        assert a.status == 202, a.body
        ids.append(a.json()["id"])
    t = time.time()
    workers_start()
    done, pending = wait_all(board, ids, 600)
    wall = time.time() - t
    if stop_workers:
        stop_workers()
    finished = sorted(r["finished_ms"] for r in done.values())
    frames = sum(r["frames"] or 0 for r in done.values())
    span = (finished[-1] - finished[0]) / 1000.0 if len(finished) > 1 else 0
    rate = (len(finished) - 1) / span if span > 0 else float("nan")
    print("  %-28s %7.1f re-plays a second, %9.0f frames a second (%d games in %.1f s, %d not "
          "done; %s)" % (label, rate, rate * frames / max(1, len(done)), len(done), wall,
                         len(pending), load()))
    return rate


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("--game", required=True)
    ap.add_argument("--src", default=os.path.join(here, ".."))
    ap.add_argument("--rates", default="10,100")
    ap.add_argument("--seconds", type=float, default=60)
    ap.add_argument("--frames", type=int, default=1200, help="the random input of a game")
    ap.add_argument("--throughput", default="1,4,all")
    ap.add_argument("--pg-workers", default="1,2,4,8")
    ap.add_argument("--games", type=int, default=600, help="games queued for a throughput run")
    ap.add_argument("--jobs", type=int, default=6, help="xelto-sim runs at once while recording")
    args = ap.parse_args()
    args.game = os.path.abspath(args.game)
    args.program = os.path.join(args.game, "xelto-board")
    args.board_args = []
    cores = os.cpu_count() or 1
    tmp = bl.tmpdir("xelto-board-load-")
    games = bl.Games(os.path.join(args.game, "xelto-sim"), args.game, args.src, tmp)
    rates = [int(r) for r in args.rates.split(",") if r]
    need = sum(int(r * args.seconds) for r in rates) + args.games
    t = time.monotonic()
    pool = bl.fresh_games(games, need, args.frames, jobs=args.jobs)
    print("board load: %d fresh games of %d random frames recorded in %.0f s; %d cores, %s"
          % (need, args.frames, time.monotonic() - t, cores, load()))
    at = 0
    for rate in rates:
        n = int(rate * args.seconds)
        latency(args, tmp, games, rate, pool[at:at + n])
        at += n
    queued = pool[at:at + args.games]

    if args.throughput:
        print("re-plays a second on SQLite: runs queued, then one xelto-board --worker process "
              "with N workers:")
        for w in args.throughput.split(","):
            n = cores if w == "all" else int(w)
            board = bl.Board(args.program, args.game, tmp, name="tp-%d" % n,
                             args=["--workers", "0", "--frames-per-day", str(1 << 40)]).start()
            board.stop()
            # Queued with no worker, then the same file re-played by n of them.
            api = bl.Board(args.program, args.game, tmp, db=board.db, name="tp-api-%d" % n,
                           args=["--workers", "0", "--frames-per-day", str(1 << 40)]).start()
            worker = bl.Board(args.program, args.game, tmp, db=board.db, name="tp-w-%d" % n,
                              args=["--workers", str(n)], worker=True)
            throughput("%d worker%s (of %d cores)" % (n, "" if n == 1 else "s", cores), api,
                       worker.start, queued, worker.stop)
            api.stop()

    if args.pg_workers:
        try:
            pg = bl.PgCluster(tmp, ["w%s" % w for w in args.pg_workers.split(",")])
        except bl.Skip as e:
            print("SKIP PostgreSQL: %s" % e)
            pg = None
        if pg:
            print("re-plays a second on one PostgreSQL, xelto-board --worker processes of one "
                  "re-play each:")
            try:
                for w in args.pg_workers.split(","):
                    n = int(w)
                    db = pg.database("w%d" % n)
                    api = bl.Board(args.program, args.game, tmp, db=db, name="pg-api-%d" % n,
                                   args=["--workers", "0", "--frames-per-day", str(1 << 40)]).start()
                    workers = [bl.Board(args.program, args.game, tmp, db=db, worker=True,
                                        name="pg-w-%d-%d" % (n, k), args=["--workers", "1"])
                               for k in range(n)]

                    def go(ws=workers):
                        for x in ws:
                            x.start()

                    def stop(ws=workers):
                        for x in ws:
                            x.stop()

                    throughput("%d worker process%s" % (n, "" if n == 1 else "es"), api, go,
                               queued, stop)
                    api.stop()
            finally:
                pg.stop()
    import shutil
    shutil.rmtree(tmp, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
