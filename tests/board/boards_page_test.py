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
    the build has no ?replay=URL yet, that check says so in one line and is skipped.
Where Chromium cannot start, it says so in one line and exits with 77."""
import os
import re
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
