#!/usr/bin/env python3
"""A full disk: the board's SQLite file on a small tmpfs, fresh games sent until the disk is full.
The board answers 503 with a clear reason (never a half-written row), keeps answering what it can
(health, the runs it has), and once there is room again (the tmpfs made larger, the board started
again) every run it answered 202 is there and is re-played; the file's integrity check passes.

    full_disk_test.py --program build/game/xelto-board --sim build/game/xelto-sim --game build/game --src .

It needs root (a tmpfs is mounted); elsewhere it says so in one line and exits with 77."""
import os
import shutil
import sqlite3
import subprocess
import sys

import boardlib as bl


def main():
    ap = bl.arguments()
    args = ap.parse_args()
    bl.absolute(args)
    if os.geteuid() != 0:
        print("SKIP: a tmpfs can be mounted only as root")
        return bl.SKIP
    tmp = bl.tmpdir("xelto-board-full-")
    disk = os.path.join(tmp, "disk")
    os.makedirs(disk)
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "board-full", disk],
                      capture_output=True).returncode != 0:
        print("SKIP: mounts are not allowed here")
        shutil.rmtree(tmp, ignore_errors=True)
        return bl.SKIP
    board = None
    ok = False
    try:
        games = bl.Games(args.sim, args.game, args.src, tmp)
        replays = bl.fresh_games(games, 80, 1200)  # 1 MB holds some 15 of them
        board = bl.Board(args.program, args.game, tmp, db=os.path.join(disk, "board.db"),
                         args=["--workers", "2", "--frames-per-day", str(1 << 40)]).start()
        accepted, full = [], None
        token = None
        for n, replay in enumerate(replays):
            a = board.submit(replay, "filler", token=token)
            if a.status == 202:
                accepted.append(a.json()["id"])
                token = token or a.json().get("token")
                continue
            full = (n, a)
            break
        assert full, "the disk never filled (%d runs kept)" % len(accepted)
        n, a = full
        assert a.status == 503, "%d %s" % (a.status, a.body)
        assert b"disk is full" in a.body and a.header("Retry-After"), a.body
        assert accepted, "the disk was full at once"
        print("the disk filled after %d runs: %s" % (len(accepted), a.json()["error"]))
        # What is kept is still answered for, and the board still answers.
        assert board.get("/v1/health").status == 200, "health on a full disk"
        for run_id in accepted:
            assert board.get("/v1/runs/" + run_id).status == 200, run_id
        for _ in range(5):  # more of the same: refused again, nothing half written
            assert board.submit(replays[n], "filler", token=token).status == 503
        board.stop()
        # Room again: every run answered 202 is there and is re-played.
        subprocess.run(["mount", "-o", "remount,size=64m", disk], check=True)
        board.start()
        for run_id in accepted:
            r = board.finished(run_id)
            assert r["status"] == "verified", r
        board.stop()
        con = sqlite3.connect(os.path.join(disk, "board.db"))
        integrity = con.execute("PRAGMA integrity_check").fetchone()[0]
        kept = con.execute("SELECT COUNT(*) FROM runs").fetchone()[0]
        con.close()
        assert integrity == "ok", integrity
        assert kept == len(accepted), "%d runs kept, %d answered 202" % (kept, len(accepted))
        print("after a restart with room: all %d runs re-played, none more kept, integrity ok"
              % len(accepted))
        ok = True
    except AssertionError as e:
        print("FAIL: %s" % e)
    finally:
        if board:
            board.kill()
        subprocess.run(["umount", disk], capture_output=True)
    return bl.finish(tmp, ok, 0)


if __name__ == "__main__":
    sys.exit(main())
