#!/usr/bin/env python3
"""The board's API, as a client uses it: one table of cases against both back ends, a real SQLite
file and a real PostgreSQL 15 server the test starts itself (its own cluster, as an unprivileged
user; on PostgreSQL the API process re-plays nothing and a separate `xelto-board --worker`
process takes the runs from the queue).

    api_test.py --program build/game/xelto-board --sim build/game/xelto-sim --game build/game --src .

Cases: each tampered replay refused with its reason; the committed clear accepted, placed and
its replay served back; copies kept once; a practice game; names (bad, taken without the
token); oversize and slow requests, bodies the board does not decode; the rate limit; CORS; the
daily game; the boards, a player's best, the page. Where PostgreSQL is not installed, it says so
in one line and runs the SQLite half (exit 77 only if nothing could run)."""
import os
import socket
import sys
import time

import boardlib as bl

BOARD_ARGS = ["--workers", "2", "--trust-proxy", "--frames-per-day", "50000", "--max-body",
              str(1 << 20), "--request-timeout", "3", "--idle-timeout", "2",
              "--today", "2026-12-18"]


class Context:
    def __init__(self, board, games, clear):
        self.board, self.games, self.clear = board, games, clear
        self.tokens = {}
        self.address = 0

    def next_address(self):
        self.address += 1
        return "10.1.%d.%d" % (self.address // 250, self.address % 250 + 1)


def check(cond, message):
    if not cond:
        raise AssertionError(message)


# ---- the cases ----------------------------------------------------------------------------------

def tampered_replays_are_refused(c):
    """Every tampered replay of the committed clear is refused with its reason: before the clear
    itself is on the board (a file whose header claims what the listed clear claims is taken for
    a copy of it, and its sender gets the clear's id)."""
    clear = c.clear
    lines = clear.split("\n")
    first_input = lines.index("input") + 1
    h_line = next(i for i, ln in enumerate(lines) if ln.startswith("H 300 "))
    changed_input = list(lines)
    # A move in the middle of play (the input of the ship's entrance changes nothing).
    k = first_input + 3000
    changed_input[k] = "1 1 3" if changed_input[k] != "1 1 3" else "-1 -1 0"
    without_h = lines[:h_line] + lines[h_line + 1:]
    changed_h = list(lines)
    changed_h[h_line] = "H 300 0123456789abcdef"
    stage = clear.split("stage ")[1][:16]
    other_stage = ("0" if stage[0] != "0" else "1") + stage[1:]
    rows = [
        ("score edited", bl.edit(clear, "score 103900", "score 999999"), "score"),
        ("cleared edited", bl.edit(clear, "cleared 1", "cleared 0"), "cleared"),
        ("rank edited", bl.edit(clear, "rank 3", "rank 4"), ""),
        ("seed edited", bl.edit(clear, "seed 0", "seed 7"), ""),
        ("an input line changed", "\n".join(changed_input), ""),
        ("an H line removed", "\n".join(without_h), ""),
        ("an H line changed", "\n".join(changed_h), ""),
        ("the file cut short", clear[:len(clear) // 2], ""),
        ("practice start out of range", bl.as_practice(clear, "99 3 1 2 1 0 0"), ""),
        ("practice lives out of range", bl.as_practice(clear, "0 10 1 2 1 0 0"), ""),
        ("practice weapon out of range", bl.as_practice(clear, "0 3 7 2 1 0 0"), ""),
        ("practice huge counts", bl.as_practice(clear, "0 3 1 2 1 99999999999999999999 0"), ""),
        ("another stage", bl.edit(clear, "stage " + stage, "stage " + other_stage), "stage"),
        ("unknown rules", bl.edit(clear, "\nrules 1\n", "\nrules 99\n"), "rules"),
        ("a future version", bl.edit(clear, "XELTO-REPLAY 2", "XELTO-REPLAY 9"), ""),
    ]
    sent = []
    for name, text, word in rows:
        a = c.board.submit(text, "tamper", token=c.tokens.get("tamper"), address=c.next_address())
        check(a.status == 202, "%s: %d %s" % (name, a.status, a.body))
        j = a.json()
        c.tokens.setdefault("tamper", j.get("token"))
        check(not j.get("copy"), "%s: taken for a copy" % name)
        sent.append((name, j["id"], word))
    reasons = {}
    for name, run_id, word in sent:
        r = c.board.finished(run_id)
        check(r["status"] == "refused", "%s: %s" % (name, r))
        check(r["reason"] and word in r["reason"], "%s: the reason %r names no %r" % (name, r["reason"], word))
        check(r["place"] is None, "%s: placed" % name)
        reasons[name] = r["reason"]
    # Over the limits: refused at once, never kept.
    big = bl.edit(clear, "frames 11435", "frames 2000001")
    a = c.board.submit(big, "tamper", token=c.tokens["tamper"], address=c.next_address())
    check(a.status == 413 and b"2000001" in a.body, "2,000,001 frames: %d %s" % (a.status, a.body))
    huge = clear + "x" * (1 << 20)
    a = c.board.submit(huge, "tamper", token=c.tokens["tamper"], address=c.next_address())
    check(a.status == 413, "a file over the size limit: %d %s" % (a.status, a.body))
    for name, reason in reasons.items():
        print("     %-30s %s" % (name + ":", reason))


def the_clear_is_accepted_and_placed(c):
    a = c.board.submit(c.clear, "alice", address=c.next_address(), zstd=True)
    check(a.status == 202, "%d %s" % (a.status, a.body))
    j = a.json()
    check(j["status"] == "queued" and len(j["token"]) == 64, str(j))
    check(a.header("Location") == "/v1/runs/" + j["id"], str(a.headers))
    c.tokens["alice"] = j["token"]
    c.clear_id = j["id"]
    r = c.board.finished(j["id"])
    final = c.clear.split("final ")[1][:16]
    check(r["status"] == "verified", str(r))
    check((r["score"], r["rank"], r["place"], r["cleared"], r["frames"], r["final"], r["player"]) ==
          (103900, 3, 1, True, 11435, final, "alice"), str(r))
    top = c.board.get("/v1/top?rank=3").json()
    check(top["entries"][0]["id"] == j["id"] and top["entries"][0]["score"] == 103900, str(top))
    check(set(top["entries"][0]) >= {"id", "player", "score", "date", "frames", "cleared"}, str(top))
    check(c.board.get("/v1/top?rank=all").json()["entries"][0]["id"] == j["id"], "rank=all")
    plain = c.board.get("/v1/runs/%s/replay" % j["id"])
    check(plain.status == 200 and plain.body.decode() == c.clear, "the replay served back")
    packed = c.board.get("/v1/runs/%s/replay" % j["id"], headers={"Accept-Encoding": "zstd"})
    check(packed.header("Content-Encoding") == "zstd" and len(packed.body) < 3000, str(packed.headers))
    check(bl.zstd_decompress(packed.body).decode() == c.clear, "the zstd replay")
    player = c.board.get("/v1/players/alice").json()
    check(player["best"][0]["id"] == j["id"] and player["best"][0]["place"] == 1, str(player))
    boards = c.board.get("/v1/boards").json()
    check({"rank": 3, "entries": 1, "best": 103900} .items() <= boards["boards"][0].items(), str(boards))
    page = c.board.get("/").body.decode()
    check("alice" in page and "103900" in page and "/v1/runs/%s/replay" % j["id"] in page, page[-800:])


def copies_are_kept_once(c):
    again = c.board.submit(c.clear, "alice", token=c.tokens["alice"], address=c.next_address())
    check(again.status == 202 and again.json()["id"] == c.clear_id and again.json()["copy"],
          "the same file: %s" % again.body)
    recorded = bl.edit(c.clear, "date ", "date 2027-01-01T00:00:00Z\nxdate ")
    recorded = "\n".join(ln for ln in recorded.split("\n") if not ln.startswith("xdate "))
    other = c.board.submit(recorded, "bert", address=c.next_address())
    j = other.json()
    check(other.status == 202 and j["id"] == c.clear_id and j["copy"] and j.get("token"),
          "the same game recorded again, by another player: %s" % other.body)
    top = c.board.get("/v1/top?rank=3").json()["entries"]
    check(len([e for e in top if e["score"] == 103900]) == 1, "listed once: %s" % top)


def a_practice_game_never_counts(c):
    practice = bl.as_practice(c.games.random(11), "0 3 1 2 1 0 0")
    a = c.board.submit(practice, "alice", token=c.tokens["alice"], address=c.next_address())
    check(a.status == 202, a.body)
    r = c.board.finished(a.json()["id"])
    check(r["status"] == "refused" and r["reason"].startswith("practice"), str(r))


def names_are_checked_and_kept_by_their_token(c):
    game = c.games.random(12)
    for bad in ["", "a" * 25, "<script>", "a b", "\u00fcml", "-dash", "a\tb"]:
        a = c.board.submit(game, bad, address=c.next_address())
        check(a.status == 400 and b"X-Xelto-Player" in a.body, "name %r: %d" % (bad, a.status))
    check(c.board.submit(game, "alice", address=c.next_address()).status == 403, "no token")
    check(c.board.submit(game, "alice", token="0" * 64, address=c.next_address()).status == 403,
          "a wrong token")
    a = c.board.submit(game, "alice", token=c.tokens["alice"], address=c.next_address())
    check(a.status == 202 and "token" not in a.json(), a.body)
    ok = c.board.submit(c.games.random(13), "A.b_c-24" + "x" * 16, address=c.next_address())
    check(ok.status == 202, "a name of 24: %s" % ok.body)


def oversize_and_undecoded_bodies(c):
    a = c.board.submit(b"x" * (2 << 20), "alice", token=c.tokens["alice"], address=c.next_address())
    check(a.status == 413, "2 MB: %d" % a.status)
    bomb = bl.zstd_compress(b"XELTO-REPLAY 1\nframes 1\n" + b"0" * (64 << 20))
    check(len(bomb) < 64 << 10, "the bomb is small")
    a = c.board.post("/v1/runs", bomb, {"X-Xelto-Player": "alice", "Content-Encoding": "zstd",
                                        "Authorization": "Bearer " + c.tokens["alice"]})
    check(a.status == 413, "a zstd bomb: %d %s" % (a.status, a.body))
    a = c.board.post("/v1/runs", b"\x1f\x8b" + b"0" * 100,
                     {"X-Xelto-Player": "alice", "Content-Encoding": "gzip"})
    check(a.status == 415, "gzip: %d" % a.status)
    a = c.board.submit("hello, board\n", "alice", token=c.tokens["alice"], address=c.next_address())
    check(a.status == 400 and b"not a replay" in a.body, "not a replay: %d %s" % (a.status, a.body))


def slow_requests_are_cut_off(c):
    """--request-timeout 3: a client that sends a byte a second is closed, and the board answers
    everyone else meanwhile."""
    def slow(head, body_bytes):
        s = socket.create_connection(("127.0.0.1", c.board.port), timeout=30)
        s.sendall(head)
        started = time.monotonic()
        closed = None
        try:
            for _ in range(30):
                t = time.monotonic()
                fast = c.board.get("/v1/health", timeout=10)
                check(fast.status == 200 and time.monotonic() - t < 2.0, "health while slow")
                s.sendall(body_bytes)
                time.sleep(1.0)
        except (BrokenPipeError, ConnectionResetError):
            closed = time.monotonic() - started
        if closed is None:
            s.settimeout(10)
            try:
                rest = s.recv(4096)
                if rest == b"" or rest:
                    closed = time.monotonic() - started
            except OSError:
                closed = time.monotonic() - started
        s.close()
        check(closed is not None and closed < 15, "still open after %s s" % closed)
        return closed
    t1 = slow(b"POST /v1/runs HTTP/1.1\r\nHost: board\r\nX-Xelto-Player: alice\r\n", b"X")
    t2 = slow(b"POST /v1/runs HTTP/1.1\r\nHost: board\r\nX-Xelto-Player: alice\r\n"
              b"Content-Length: 100000\r\n\r\nXELTO-REPLAY 1\n", b"0 0 0\n")
    print("     a slow head was cut off after %.1f s, a slow body after %.1f s" % (t1, t2))


def the_rate_limit_counts_frames_per_address(c):
    address = c.next_address()
    for n in range(4):  # 4 x 11,435 frames of the 50,000 a day
        claim = bl.edit(c.clear, "score 103900", "score %d" % (1000 + n))
        a = c.board.submit(claim, "alice", token=c.tokens["alice"], address=address)
        check(a.status == 202, "replay %d: %d %s" % (n, a.status, a.body))
    a = c.board.submit(bl.edit(c.clear, "score 103900", "score 5"), "alice",
                       token=c.tokens["alice"], address=address)
    check(a.status == 429 and int(a.header("Retry-After")) > 0, "the fifth: %d %s" % (a.status, a.body))
    check(c.board.submit(bl.edit(c.clear, "score 103900", "score 5"), "alice",
                         token=c.tokens["alice"], address=c.next_address()).status == 202,
          "another address")


def cors_for_a_page_served_elsewhere(c):
    a = bl.request(c.board.port, "OPTIONS", "/v1/runs",
                   headers={"Origin": "https://elsewhere.example", "Access-Control-Request-Method": "POST",
                            "Access-Control-Request-Headers": "x-xelto-player, content-encoding"})
    check(a.status == 204, str(a.status))
    check("X-Xelto-Player" in a.header("Access-Control-Allow-Headers") and
          "POST" in a.header("Access-Control-Allow-Methods"), str(a.headers))
    for path in ["/v1/top?rank=3", "/v1/runs/%s/replay" % c.clear_id, "/v1/health"]:
        check(c.board.get(path).header("Access-Control-Allow-Origin") == "*", path)


def the_daily_game_and_bad_queries(c):
    d = c.board.get("/v1/daily").json()
    check(d["date"] == "2026-12-18" and 1 <= d["rank"] <= 30 and d["seed"] > 0, str(d))
    check(c.board.get("/v1/daily?date=2026-12-19").status == 403, "tomorrow's seed")
    check(c.board.get("/v1/daily?date=2026-12-17").json()["seed"] != d["seed"], "yesterday's")
    check(c.board.get("/v1/top?day=2026-12-18").json()["rank"] == d["rank"], "the day's board")
    for bad in ["/v1/top", "/v1/top?rank=0", "/v1/top?rank=100", "/v1/top?rank=3&n=0",
                "/v1/top?rank=3&n=101", "/v1/top?rank=3&offset=-1", "/v1/top?rank=3&stage=xyz",
                "/v1/top?day=tomorrow", "/?rank=x"]:
        check(c.board.get(bad).status == 400, bad)
    for missing in ["/v1/runs/aaaaaaaaaaaaaaaa", "/v1/runs/not-an-id", "/v1/players/nobody",
                    "/v1/runs/aaaaaaaaaaaaaaaa/replay", "/v2/top"]:
        check(c.board.get(missing).status == 404, missing)
    check(c.board.get("/v1/health").json()["ok"] is True, "health")


def the_browser_build_is_served_at_play(c):
    index = c.board.get("/play/")
    check(index.status == 200 and b"the page" in index.body, "/play/: %d" % index.status)
    wasm = c.board.get("/play/xelto.wasm")
    check(wasm.status == 200 and wasm.header("Content-Type") == "application/wasm",
          "/play/xelto.wasm: %s" % wasm.headers)
    check(c.board.get("/play/../board.db").status in (400, 404), "a path out of the site")


CASES = [
    ("each tampered replay is refused with its reason", tampered_replays_are_refused),
    ("the clear is accepted, placed and served back", the_clear_is_accepted_and_placed),
    ("a copy is kept once; its sender gets the run's id", copies_are_kept_once),
    ("a practice game never counts", a_practice_game_never_counts),
    ("names are checked and kept by their token", names_are_checked_and_kept_by_their_token),
    ("oversize bodies, zstd bombs and gzip are refused", oversize_and_undecoded_bodies),
    ("slow requests are cut off", slow_requests_are_cut_off),
    ("the rate limit counts frames per address", the_rate_limit_counts_frames_per_address),
    ("CORS for a page served elsewhere", cors_for_a_page_served_elsewhere),
    ("the daily game; bad queries", the_daily_game_and_bad_queries),
    ("the browser build is served at /play/", the_browser_build_is_served_at_play),
]


def run_cases(label, ctx):
    failed = 0
    for name, fn in CASES:
        t = time.monotonic()
        try:
            fn(ctx)
            print("ok   %s: %s (%.1f s)" % (label, name, time.monotonic() - t))
        except Exception as e:  # noqa: BLE001 - every case is reported
            failed += 1
            print("FAIL %s: %s: %s" % (label, name, e))
    return failed


def main():
    ap = bl.arguments()
    ap.add_argument("--only", choices=["sqlite", "postgresql"])
    args = ap.parse_args()
    bl.absolute(args)
    tmp = bl.tmpdir("xelto-board-api-")
    site = os.path.join(tmp, "site")
    os.makedirs(site)
    with open(os.path.join(site, "index.html"), "w") as f:
        f.write("<!DOCTYPE html><title>the page</title>\n")
    with open(os.path.join(site, "xelto.wasm"), "wb") as f:
        f.write(b"\0asm\1\0\0\0")
    board_args = BOARD_ARGS + ["--site", site]
    games = bl.Games(args.sim, args.game, args.src, tmp)
    clear = games.clear()
    failed = ran = 0
    if args.only != "postgresql":
        board = bl.Board(args.program, args.game, tmp, args=board_args, name="sqlite").start()
        try:
            failed += run_cases("SQLite", Context(board, games, clear))
            ran += 1
        finally:
            board.stop()
    if args.only != "sqlite":
        try:
            pg = bl.PgCluster(tmp)
        except bl.Skip as e:
            print("SKIP PostgreSQL: %s; the SQLite half ran" % e)
            pg = None
        if pg:
            api = bl.Board(args.program, args.game, tmp, db=pg.url, name="pg-api",
                           args=board_args + ["--workers", "0"])
            worker = bl.Board(args.program, args.game, tmp, db=pg.url, name="pg-worker",
                              args=["--workers", "2", "--today", "2026-12-18"], worker=True)
            try:
                api.start()
                worker.start()
                failed += run_cases("PostgreSQL", Context(api, games, clear))
                ran += 1
            finally:
                api.stop()
                worker.stop()
                pg.stop()
    return bl.finish(tmp, not failed, 0 if ran else bl.SKIP)


if __name__ == "__main__":
    sys.exit(main())
