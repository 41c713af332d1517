#!/usr/bin/env python3
"""The page of the boards in headless Chromium (driven over the DevTools pipe, as
tests/web/page_test.py does), against the real xelto-board on 127.0.0.1:

    boards_page_test.py --program build/game/xelto-board --sim build/game/xelto-sim \
                        --game build/game --src . [--site build-web/site] [--shots DIR]

  - the page at / shows the entry (player, score, date, length) of a verified clear with its
    Watch link to the browser build and ?replay=URL, every field as text, no script of its own,
    and no error in the page;
  - with --site (the browser build, served elsewhere: another port of 127.0.0.1, so the board's
    CORS headers are what lets the page fetch the replay): the page fetches the entry's replay
    from the board, and the Watch link opens the browser build, which fetches the replay, verifies it and plays it to the replay's final hash. Where
    the build has no ?replay=URL yet, that check says so in one line and is skipped;
  - with --site, the browser build served by a board of its own (--site, at /play/): a game
    played there to its end (fire held, about 50 s) is sent under the name given below the
    picture, placed among other players' games, listed, and in the page's top 10 with its place;
    the token the board issued is kept in the page's settings; with the board stopped the next
    game waits in the outbox (kept in the browser's storage) and is sent at the next load; the
    board's Watch link plays in that page to the final hash xelto-sim --replay re-plays the
    entry to, and a watched game is never sent.
Where Chromium cannot start, it says so in one line and exits with 77."""
import json
import os
import re
import shutil
import subprocess
import sys
import time
import urllib.parse

import boardlib as bl

sys.path.insert(0, os.path.join(bl.HERE, "..", "web"))
from page_test import Browser, find_chromium, serve  # noqa: E402

FINAL = re.compile(r"final ([0-9a-f]{16})")

# What the browser build says when a replay it was given by ?replay=URL has played to its end:
# `watched` is "done" in its state and `final` the state hash after the last frame ("refused"
# when its check failed, the reason on the page).
PLAYED = """(() => {
  try {
    const s = Module.calledRun && JSON.parse(Module.ccall('xelto_state', 'string', [], []));
    if (s && s.watched === 'done' && s.final) return 'final ' + s.final;
    if (s && s.watched === 'refused') return 'refused';
  } catch (e) {}
  for (const id of ['message', 'timedemo', 'replay-result']) {
    const el = document.getElementById(id);
    if (el && /final [0-9a-f]{16}/.test(el.textContent)) return el.textContent;
  }
  return '';
})()"""


def page_has_replay_url(site):
    """Whether the browser build's script reads ?replay=URL."""
    for name in os.listdir(site):
        if name.endswith(".js") and name != "xelto.js":
            text = open(os.path.join(site, name), errors="replace").read()
            if re.search(r"""get\(\s*['"]replay['"]\s*\)""", text):
                return True
    return False


# ---- the browser build served by the board itself (--site) --------------------------------

ONLINE = "Module.calledRun && Module.xelto.onlineState()"
GAME = "Module.calledRun && JSON.parse(Module.ccall('xelto_state', 'string', [], []))"
NAME = "Page.Tester"


def play_until_over(b, down=0.0):
    """Starts a game with fire and holds fire until the game is over (about 50 s at rank 1),
    the ship moved down for `down` seconds at first (so that two games are not one)."""
    b.wait_for(GAME + ".frames > 10", what="the title screen")
    b.eval("document.getElementById('stage').focus(); true")
    b.press("KeyZ", "z", 90)
    b.wait_for(GAME + ".state === 1", timeout=10, what="the game to start")
    b.key("KeyZ", "z", 90, True)
    try:
        if down:
            b.wait_for(GAME + ".state === 2", timeout=10, what="play")
            b.press("ArrowDown", "ArrowDown", 40, hold=down)
        b.wait_for(GAME + ".state === 0", timeout=240, what="the game to end")
    finally:
        b.key("KeyZ", "z", 90, False)


def reload_fresh(b):
    """Reloads the page and waits for the new one (the old page's script answers until then)."""
    b.eval("window.xeltoOldPage = true")
    b.reload()
    b.wait_for("document.readyState === 'complete' && !window.xeltoOldPage", what="the reloaded page")


def board_entries(board, rank=1):
    return board.get("/v1/top?rank=%d&n=100" % rank).json()["entries"]


def not_reached(events):
    """The browser's own lines for requests to a board that is down are no errors of the page's."""
    return [e for e in events if not (e.get("method") == "Log.entryAdded" and
                                      "ERR_CONNECTION_REFUSED" in json.dumps(e))]


def page_served_by_board(args, chromium, tmp):
    """The page at /play/ of a board started with --site: its games reach the board, the top 10
    shows them, a game played while the board is down is sent at the next load, and the board's
    Watch link plays the entry to the final hash xelto-sim re-plays it to. The failures."""
    failed = 0
    board = bl.Board(args.program, args.game, tmp, name="site-board",
                     args=["--workers", "2", "--site", os.path.abspath(args.site)])
    board.start()
    browser = Browser(chromium, os.path.join(tmp, "site-profile"))
    page = "http://127.0.0.1:%d/play/" % board.port

    def check(name, fn):
        nonlocal failed
        started = time.monotonic()
        try:
            fn()
            print("PASS %s (%.1f s)" % (name, time.monotonic() - started), flush=True)
        except Exception as e:  # noqa: BLE001
            failed += 1
            print("FAIL %s: %s" % (name, e), flush=True)
            for ln in browser.console()[-10:]:
                print("  console: " + ln)
        browser.pump(0.2)
        errors = browser.errors()
        browser.events.clear()
        if errors:
            failed += 1
            print("FAIL %s: the page reported errors: %s" % (name, errors[:5]), flush=True)

    def sent_and_listed():
        # Other players' games first, so that the game has a place among them.
        games = bl.Games(args.sim, args.game, args.src, tmp)
        for i, replay in enumerate(bl.fresh_games(games, 4, 1500, rank=1)):
            run = board.finished(board.submit(replay, "Rival-%d" % i).json()["id"])
            assert run["status"] == "verified", run
        browser.open_page(page)
        browser.wait_for(ONLINE + ".state === 'board'", timeout=30, what="the page to find its board")
        assert browser.eval("document.getElementById('online').hidden") is False
        # The name, as the player gives it below the picture.
        browser.eval("document.getElementById('name').value = %s; "
                     "document.getElementById('online-name').requestSubmit(); true" % json.dumps(NAME))
        browser.wait_for(ONLINE + ".name === %s" % json.dumps(NAME), what="the name kept")
        play_until_over(browser)
        result = browser.wait_for("(s => s.result.startsWith('PLACED') && s.result)(%s)" % ONLINE,
                                  timeout=120, what="the game placed")
        listed = [e for e in board_entries(board) if e["player"] == NAME]
        assert len(listed) == 1, listed
        place = listed[0]["place"]
        suffix = {1: "ST", 2: "ND", 3: "RD"}.get(place if place < 4 else 0, "TH")
        assert result == "PLACED %d%s ON RANK 1" % (place, suffix), (result, listed)
        state = browser.eval(ONLINE)
        assert state["token"] and not state["waiting"], state
        settings = browser.eval("FS.readFile('/save/Xelto.ini', {encoding: 'utf8'})")
        assert re.search(r"^token=[A-Za-z0-9_.~-]{16,}$", settings, re.M), "no token kept"
        # The top 10 below the picture: the game, marked as the player's, and its Watch link.
        row = browser.wait_for("(l => l && l.textContent.includes(%s) && "
                               "Array.from(l.children).map(c => c.textContent))"
                               "(document.querySelector('#top li.yours'))" % json.dumps(NAME),
                               what="the top 10 with the game")
        assert row[0] == "%d." % place and row[2] == "{:,}".format(listed[0]["score"]), row
        assert browser.eval("document.querySelectorAll('#top li').length") == 5
        assert browser.eval("document.getElementById('top-title').textContent") == "Top 10 on rank 1"
        if args.shots:
            os.makedirs(args.shots, exist_ok=True)
            # A window tall enough for the picture at twice its size and the top 10 below it.
            browser.call("Emulation.setDeviceMetricsOverride", {"width": 960, "height": 1000,
                                                                "deviceScaleFactor": 1, "mobile": False})
            browser.wait_for("document.getElementById('screen').style.width === '640px'",
                             what="the picture at twice its size")
            browser.pump(0.3)
            browser.screenshot(os.path.join(args.shots, "page-top10.png"))
            browser.call("Emulation.clearDeviceMetricsOverride")

    def waits_while_board_down():
        reload_fresh(browser)
        browser.wait_for(ONLINE + ".state === 'board'", timeout=30, what="the board again")
        board.stop()
        play_until_over(browser, down=0.5)
        state = browser.wait_for("(s => s.result.startsWith('KEPT TO SEND') && s)(%s)" % ONLINE,
                                 timeout=60, what="the game kept to send")
        assert len(state["waiting"]) == 1, state
        kept = "outbox/" + state["waiting"][0]
        browser.wait_for("Module.xelto.storageState().known.includes(%s)" % json.dumps(kept),
                         timeout=30, what="the outbox in the browser's storage")
        browser.events = not_reached(browser.events)
        board.start()
        reload_fresh(browser)
        result = browser.wait_for("(s => s.result.startsWith('PLACED') && s.result)(%s)" % ONLINE,
                                  timeout=120, what="the kept game placed at the next load")
        assert re.match(r"PLACED [1-6](ST|ND|RD|TH) ON RANK 1$", result), result
        assert len([e for e in board_entries(board) if e["player"] == NAME]) == 2
        browser.wait_for("!(%s).waiting.length && !Module.xelto.storageState().known.includes(%s)"
                         % (ONLINE, json.dumps(kept)), what="the outbox emptied")

    def watch_link_plays():
        browser.navigate("http://127.0.0.1:%d/" % board.port)
        browser.wait_for("document.readyState === 'complete'", what="the boards page")
        watch = browser.eval("document.querySelector('a.watch').href")
        run_id = re.search(r"runs(?:%2F|/)([a-z2-7]{16})(?:%2F|/)replay", watch).group(1)
        replay = os.path.join(tmp, "watched.xrp")
        with open(replay, "wb") as f:
            f.write(board.get("/v1/runs/%s/replay" % run_id).body)
        ini = os.path.join(tmp, "watched.ini")
        shutil.copyfile(os.path.join(args.game, "data", "Xelto.ini"), ini)
        subprocess.run([args.sim, "--ini", ini, "--replay", replay, "--record", replay + ".again"],
                       cwd=args.game, check=True, capture_output=True, timeout=120)
        final = re.search(r"^final ([0-9a-f]{16})$", open(replay + ".again").read(), re.M).group(1)
        entries = len(board_entries(board))
        browser.navigate(watch + "&fast")
        line = browser.wait_for(PLAYED, timeout=300, what="the replay to play to its end")
        assert FINAL.search(line).group(1) == final, "played to %s, xelto-sim re-plays it to %s" % (line, final)
        # A watched game is never sent.
        browser.pump(1.0)
        assert not browser.eval(ONLINE + ".waiting.length") and len(board_entries(board)) == entries

    try:
        check("the page served by the board sends a finished game; it is listed and in the top 10",
              sent_and_listed)
        check("with the board stopped the game waits, and is sent at the next load",
              waits_while_board_down)
        check("the board's Watch link plays in the page served by it to xelto-sim's final hash",
              watch_link_plays)
    finally:
        browser.close()
        board.stop()
    return failed


def main():
    ap = bl.arguments()
    ap.add_argument("--site")
    ap.add_argument("--shots")
    args = ap.parse_args()
    bl.absolute(args)
    chromium = find_chromium()
    if not chromium:
        print("SKIP: no Chromium on the PATH (set CHROMIUM)")
        return bl.SKIP
    tmp = bl.tmpdir("xelto-board-page-")
    httpd = None
    browser = None
    board = None
    failed = 0
    try:
        page_url = ""
        if args.site:
            httpd, page_url = serve(os.path.abspath(args.site))
        board_args = ["--workers", "2"]
        port = bl.free_port()
        if page_url:
            board_args += ["--page", page_url, "--public-url", "http://127.0.0.1:%d" % port]
        else:
            board_args += ["--page", "https://play.example/xelto/"]
        board = bl.Board(args.program, args.game, tmp, args=board_args)
        board.port = port
        board.start()
        games = bl.Games(args.sim, args.game, args.src, tmp)
        clear = games.clear()
        sent = board.submit(clear, "Ada.L-1").json()
        run = board.finished(sent["id"])
        assert run["status"] == "verified", run
        final = FINAL.search(clear).group(1)
        try:
            browser = Browser(chromium, os.path.join(tmp, "profile"))
            browser.open_page("http://127.0.0.1:%d/" % board.port)
            browser.wait_for("document.readyState === 'complete'", what="the page")
        except Exception as e:  # noqa: BLE001
            print("SKIP: Chromium cannot start here (%s)" % e)
            return bl.SKIP

        # The boards page itself.
        started = time.monotonic()
        try:
            rows = browser.eval("""Array.from(document.querySelectorAll('tr')).slice(1)
                .map(r => Array.from(r.cells).map(c => c.textContent.trim()))""")
            row = next(r for r in rows if "Ada.L-1" in r)
            assert row[0] == "1" and row[2] == "103900" and row[4] == "3:10" and row[5] == "clear", row
            assert re.match(r"\d{4}-\d\d-\d\d \d\d:\d\d$", row[3]), row
            watch = browser.eval("document.querySelector('a.watch').href")
            replay_url = "http://127.0.0.1:%d/v1/runs/%s/replay" % (board.port, sent["id"])
            expected = (page_url or "https://play.example/xelto/") + "?replay=" + \
                urllib.parse.quote(replay_url if page_url else "http://127.0.0.1:%d/v1/runs/%s/replay"
                                   % (board.port, sent["id"]), safe="/:")
            assert watch == expected, "Watch links to %s, not %s" % (watch, expected)
            assert browser.eval("document.scripts.length") == 0, "the page has a script"
            title = browser.eval("document.querySelector('h2').textContent")
            assert title.startswith("Daily "), title
            if args.shots:
                os.makedirs(args.shots, exist_ok=True)
                browser.screenshot(os.path.join(args.shots, "boards-page.png"))
            print("PASS the boards page shows the entry and its Watch link (%.1f s)"
                  % (time.monotonic() - started))
        except Exception as e:  # noqa: BLE001
            failed += 1
            print("FAIL the boards page: %s" % e)
        browser.pump(0.2)
        if browser.errors():
            failed += 1
            print("FAIL the boards page reported errors: %s" % browser.errors()[:5])
        browser.events.clear()

        # A page served elsewhere fetches a listed replay from the board (its CORS headers).
        if page_url:
            try:
                browser.navigate(page_url)
                browser.wait_for("document.readyState === 'complete'", what="the browser build")
                got = browser.eval("fetch(%r).then(r => r.text())" % replay_url)
                assert got == clear, "the replay fetched from %s is not the one sent" % page_url
                print("PASS a page served elsewhere fetches the entry's replay from the board")
                # Given the board's address in its settings, that page asks that board.
                browser.wait_for(GAME + ".frames > 5", what="the game")
                browser.eval("FS.writeFile('/save/Xelto.ini', FS.readFile('/save/Xelto.ini', "
                             "{encoding: 'utf8'}) + '\\n[online]\\nserver=http://127.0.0.1:%d\\n'); "
                             "Module.xelto.save().then(() => true)" % board.port)
                reload_fresh(browser)
                state = browser.wait_for("(s => s.state !== 'asking' && s)(%s)" % ONLINE, timeout=30,
                                         what="the page to ask its board")
                assert state["state"] == "board" and state["base"] == "http://127.0.0.1:%d/" % board.port, state
                browser.wait_for("document.getElementById('top-note').textContent === "
                                 "'No game on this board yet.'", what="rank 1's empty top 10")
                print("PASS a page served elsewhere asks the board its settings name")
            except Exception as e:  # noqa: BLE001
                failed += 1
                print("FAIL the replay fetched across origins: %s" % e)
            browser.events.clear()

        # The Watch link, in the browser build.
        if not args.site:
            print("SKIP the Watch link plays the entry: no browser build given (--site)")
        elif not page_has_replay_url(args.site):
            print("SKIP the Watch link plays the entry: the browser build has no ?replay=URL yet")
        else:
            started = time.monotonic()
            try:
                # The link as the board gives it, at the page's fast forward (x4): the clear's
                # 3:10 of play in under a minute.
                browser.navigate(watch + "&fast")
                line = browser.wait_for(PLAYED, timeout=300, what="the replay to play to its end")
                got = FINAL.search(line).group(1)
                assert got == final, "the page played to %s, the replay's final hash is %s" % (got, final)
                if args.shots:
                    browser.screenshot(os.path.join(args.shots, "watch.png"))
                print("PASS the Watch link plays the entry to its final hash %s (%.1f s)"
                      % (final, time.monotonic() - started))
            except Exception as e:  # noqa: BLE001
                failed += 1
                print("FAIL the Watch link: %s" % e)
                for ln in browser.console()[-10:]:
                    print("  console: " + ln)
            browser.pump(0.2)
            if browser.errors():
                failed += 1
                print("FAIL the browser build reported errors: %s" % browser.errors()[:5])
        # The browser build served by a board of its own (--site), with the page's online play.
        if args.site and page_has_replay_url(args.site):
            board.stop()
            browser.close()
            browser = None
            failed += page_served_by_board(args, chromium, tmp)
    finally:
        if browser:
            browser.close()
        if board:
            board.stop()
        if httpd:
            httpd.shutdown()
    return bl.finish(tmp, not failed, 0)


if __name__ == "__main__":
    sys.exit(main())
