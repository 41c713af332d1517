#!/usr/bin/env python3
"""The page in a real browser: Debian's headless Chromium, driven through the DevTools protocol
(over a pipe, so nothing but Python's standard library is needed), against the page served on
127.0.0.1.

    page_test.py --site build-web/site --sim build/game/xelto-sim --game build/game [--shots DIR]

The page is served by its own server (scripts/web_serve.py). Checks, each on a fresh page and
the first on a fresh browser profile:
  - the canvas after the title's frame 30 is xelto-sim --shot 30, pixel for pixel, but for the
    shell's line of keys the page draws over it (as the window does), the first frame was shown
    within a second of the page being asked for, and under 1 MB came before it;
  - ?timedemo plays the committed rank-3 clear to the final hash xelto-sim records for it;
  - a key press starts a game and the cursor keys move the ship; a hidden page pauses the game,
    and so does Esc held down, once;
  - the hi score a game writes is there again after the page is reloaded;
  - a replay dropped onto the page plays back, and a file that is no replay is refused;
  - a reload, or a tab closed, in the middle of a game keeps its hi score and its replay so far;
  - of two tabs, the one that scored less saving last lowers no hi score, and neither tab's
    replay is lost;
  - a write that fails is said on the page and tried again; without IndexedDB the game plays
    and the page says what is not kept;
  - a phone at 390x844 and 844x390 (touch emulated): the picture at a whole scale, fire starts a
    game, the stick moves the ship, and stick, fire and dash are held at once;
  - F1, F2 and F3 open the options, the practice menu and the theatre; the options' levels
    give the music and the effects the same gain a step; practice starts;
  - ?replay=URL (another server, by CORS) plays to the replay's final hash, one whose header
    lies is refused with the reason, a missing one is said;
  - after the first visit the page plays with its server gone (the service worker);
  - the outbox of games waiting for a score board keeps at most 100 games or 20 MB, the oldest
    dropped first, in the browser's storage, and a page served alone asks no board;
  - nothing on the page raised an error.
Where Chromium cannot start, it says so in one line and exits with 77 (skipped)."""
import argparse
import base64
import functools
import http.server
import json
import os
import re
import shutil
import socketserver
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

SKIP = 77
W, H = 320, 240


# ---- the browser ---------------------------------------------------------------------------

class Browser:
    """Chromium with its DevTools protocol on file descriptors 3 (in) and 4 (out)."""

    def __init__(self, exe, profile):
        self.to_chrome_r, self.to_chrome_w = os.pipe()
        self.from_chrome_r, self.from_chrome_w = os.pipe()
        args = [exe, "--headless", "--disable-gpu", "--remote-debugging-pipe",
                "--user-data-dir=" + profile, "--no-first-run", "--no-default-browser-check",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--disable-quic", "--autoplay-policy=user-gesture-required", "--mute-audio",
                "--window-size=800,600", "about:blank"]
        # Chromium refuses to start as root with its sandbox on; only then is it switched off.
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        fds = (self.to_chrome_r, self.from_chrome_w)

        def child_fds():
            os.dup2(fds[0], 3)
            os.dup2(fds[1], 4)

        self.log = tempfile.TemporaryFile()
        self.proc = subprocess.Popen(args, pass_fds=(3, 4), preexec_fn=child_fds,
                                     stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log)
        os.close(self.to_chrome_r)
        os.close(self.from_chrome_w)
        self.buf = b""
        self.next_id = 0
        self.events = []
        self.session = None

    def close(self):
        try:
            self.call("Browser.close", timeout=5)
        except Exception:  # noqa: BLE001 - it may be gone already
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        for fd in (self.to_chrome_w, self.from_chrome_r):
            try:
                os.close(fd)
            except OSError:
                pass

    def _read_message(self, deadline):
        while b"\0" not in self.buf:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("no answer from Chromium")
            import select
            ready, _, _ = select.select([self.from_chrome_r], [], [], left)
            if not ready:
                continue
            chunk = os.read(self.from_chrome_r, 1 << 20)
            if not chunk:
                raise RuntimeError("Chromium closed its pipe")
            self.buf += chunk
        msg, self.buf = self.buf.split(b"\0", 1)
        return json.loads(msg)

    def call(self, method, params=None, timeout=30, session=True):
        self.next_id += 1
        msg = {"id": self.next_id, "method": method, "params": params or {}}
        if session and self.session:
            msg["sessionId"] = self.session
        os.write(self.to_chrome_w, json.dumps(msg).encode() + b"\0")
        deadline = time.monotonic() + timeout
        while True:
            m = self._read_message(deadline)
            if m.get("id") == self.next_id:
                if "error" in m:
                    raise RuntimeError("%s: %s" % (method, m["error"]))
                return m.get("result", {})
            if "method" in m:
                self.events.append(m)

    def pump(self, seconds):
        """Collects the events that arrive during `seconds`."""
        deadline = time.monotonic() + seconds
        try:
            while True:
                self.events.append(self._read_message(deadline))
        except TimeoutError:
            pass

    def open_page(self, url, before=None):
        """A new tab at `url`; `before(browser)` runs first (emulation, scripts for the page).
        The tab, for use() when several are open."""
        target = self.call("Target.createTarget", {"url": "about:blank"}, session=False)
        attached = self.call("Target.attachToTarget", {"targetId": target["targetId"], "flatten": True},
                             session=False)
        self.session = attached["sessionId"]
        self.target = target["targetId"]
        for domain in ("Page", "Runtime", "Log"):
            self.call(domain + ".enable")
        if before:
            before(self)
        self.navigate(url)
        return (self.session, self.target)

    def use(self, tab):
        """Brings the tab to the front (a tab behind gets no animation frames)."""
        self.session, self.target = tab
        self.call("Target.activateTarget", {"targetId": tab[1]}, session=False)

    def close_tab(self, tab):
        self.call("Target.closeTarget", {"targetId": tab[1]}, session=False)
        if self.session == tab[0]:
            self.session = None

    def touch(self, kind, points):
        """A touch event: kind touchStart, touchMove or touchEnd; points [(x, y, id)]."""
        self.call("Input.dispatchTouchEvent", {
            "type": kind, "touchPoints": [{"x": x, "y": y, "id": i, "radiusX": 4, "radiusY": 4, "force": 1}
                                          for x, y, i in points]})

    def navigate(self, url):
        self.call("Page.navigate", {"url": url})

    def reload(self):
        self.call("Page.reload", {"ignoreCache": False})

    def eval(self, expression, timeout=30):
        r = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                           "awaitPromise": True}, timeout=timeout)
        if "exceptionDetails" in r:
            raise RuntimeError("page: %s" % r["exceptionDetails"].get("text"))
        return r["result"].get("value")

    def wait_for(self, expression, timeout=20, what=None):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                v = self.eval(expression)
            except RuntimeError:
                v = None
            if v:
                return v
            time.sleep(0.05)
        raise AssertionError("timed out waiting for " + (what or expression))

    def key(self, code, key, vk, down, repeat=False):
        self.call("Input.dispatchKeyEvent", {
            "type": "keyDown" if down else "keyUp", "code": code, "key": key, "autoRepeat": repeat,
            "windowsVirtualKeyCode": vk, "nativeVirtualKeyCode": vk})

    def press(self, code, key, vk, hold=0.1):
        self.key(code, key, vk, True)
        time.sleep(hold)
        self.key(code, key, vk, False)

    def errors(self):
        """The page's uncaught exceptions and console errors so far."""
        out = []
        for e in self.events:
            if e.get("method") == "Runtime.exceptionThrown":
                d = e["params"]["exceptionDetails"]
                out.append(d.get("exception", {}).get("description") or d.get("text"))
            elif e.get("method") == "Runtime.consoleAPICalled" and e["params"]["type"] == "error":
                out.append(" ".join(str(a.get("value", a.get("description"))) for a in e["params"]["args"]))
            elif e.get("method") == "Log.entryAdded" and e["params"]["entry"]["level"] == "error":
                out.append(e["params"]["entry"]["text"])
        return out

    def console(self):
        """Every console line of the page so far."""
        return [" ".join(str(a.get("value", a.get("description"))) for a in e["params"]["args"])
                for e in self.events if e.get("method") == "Runtime.consoleAPICalled"]

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", {"format": "png"})["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))


# ---- the server ----------------------------------------------------------------------------

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import web_serve  # noqa: E402  (the page's server, with the headers a real server sends)


class CorsHandler(http.server.SimpleHTTPRequestHandler):
    """Another site's server that lets any page read its files (as a score board's would)."""

    def log_message(self, *args):
        pass

    def end_headers(self):
        self.send_header("Access-Control-Allow-Origin", "*")
        super().end_headers()


def serve_cors(folder):
    httpd = socketserver.ThreadingTCPServer(("127.0.0.1", 0), functools.partial(CorsHandler, directory=folder))
    httpd.daemon_threads = True
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    return httpd, "http://127.0.0.1:%d/" % httpd.server_address[1]


def serve(folder, port=0):
    """The page's own server (scripts/web_serve.py) on a free port of 127.0.0.1."""
    httpd = web_serve.make_server(folder, port)
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    return httpd, "http://127.0.0.1:%d/" % httpd.server_address[1]


# ---- pictures ------------------------------------------------------------------------------

def png_rgb(path):
    """The pixels of an 8-bit RGB PNG without interlacing (as libpng writes the game's shots)."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert (depth, colour, interlace) == (8, 2, 0), "only 8-bit RGB PNGs"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw, stride, out, prev = zlib.decompress(idat), width * 3, bytearray(), bytearray(width * 3)
    for row in range(height):
        f, line = raw[row * (stride + 1)], bytearray(raw[row * (stride + 1) + 1:(row + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b, c = prev[i], prev[i - 3] if i >= 3 else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out += line
        prev = line
    return bytes(out)


CANVAS_RGB = """(() => {
  const c = document.getElementById('screen');
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let s = '';
  for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
  return btoa(s);
})()"""

STATE = "Module.calledRun && JSON.parse(Module.ccall('xelto_state', 'string', [], []))"
MESSAGE = "document.getElementById('message').textContent"
KEPT = ("(Module.calledRun && FS.analyzePath('/save/replays').exists ? "
        "FS.readdir('/save/replays').filter(n => n.endsWith('.xrp')) : [])")


def start_and_score(b, minimum):
    """Starts a game with fire and holds fire until the score is at least `minimum`."""
    b.wait_for(STATE + ".frames > 10", what="the title screen")
    b.eval("document.getElementById('stage').focus(); true")
    # A tab that was behind another shows the pause screen: the first press resumes.
    for _ in range(3):
        b.press("KeyZ", "z", 90)
        try:
            b.wait_for(STATE + ".state === 1", timeout=5, what="the game to start")
            break
        except AssertionError:
            pass
    b.wait_for(STATE + ".state === 1", timeout=1, what="the game to start")
    b.key("KeyZ", "z", 90, True)
    try:
        b.wait_for(STATE + ".score >= " + str(minimum), timeout=60, what="a score of %d" % minimum)
    finally:
        b.key("KeyZ", "z", 90, False)
    return b.eval(STATE + ".score")


def kept_after_reload(b):
    """The hi score and the replays the page has after it is loaded again."""
    b.wait_for(STATE + ".frames > 5", what="the reloaded page")
    b.wait_for("Module.xelto.storageState().mode !== 'opening'", what="the storage")
    return b.eval(STATE + ".hi"), b.eval(KEPT)


def element_centre(b, element_id):
    r = b.eval("(r => [r.left + r.width / 2, r.top + r.height / 2])"
               "(document.getElementById('%s').getBoundingClientRect())" % element_id)
    return r[0], r[1]


# ---- the checks ----------------------------------------------------------------------------

class Checks:
    def __init__(self, args, url, chromium):
        self.args, self.url, self.chromium = args, url, chromium
        self.passed, self.failed = 0, 0
        self.tmp = tempfile.mkdtemp(prefix="xelto-page-test-")
        self.profile = os.path.join(self.tmp, "profile")
        self.browser = None

    def open(self, query="", before=None):
        return self.open_at(self.url + query, before)

    def fresh_profile(self):
        """A browser on a profile of its own, for a check that must not find what earlier checks
        kept (a hi score planted beyond any game's reach)."""
        if self.browser:
            self.browser.close()
            self.browser = None
        self.profile = tempfile.mkdtemp(prefix="profile-", dir=self.tmp)

    def open_at(self, url, before=None):
        if self.browser is None:
            self.browser = Browser(self.chromium, self.profile)
        self.browser.open_page(url, before)
        return self.browser

    def close_page(self):
        """Closes every tab the check opened."""
        if not self.browser:
            return
        for t in self.browser.call("Target.getTargets", session=False)["targetInfos"]:
            if t["type"] == "page":
                self.browser.call("Target.closeTarget", {"targetId": t["targetId"]}, session=False)
        self.browser.session = None

    def run(self, name, fn):
        started = time.monotonic()
        try:
            fn()
            self.passed += 1
            print("PASS %s (%.1f s)" % (name, time.monotonic() - started), flush=True)
        except Exception as e:  # noqa: BLE001 - every failure is reported and counted
            self.failed += 1
            print("FAIL %s: %s" % (name, e), flush=True)
            if self.browser:
                self.browser.pump(0.1)
                for line in self.browser.console()[-20:]:
                    print("  console: " + line)
        finally:
            if self.browser:
                errors = self.browser.errors()
                self.browser.events.clear()
                if errors:
                    self.failed += 1
                    print("FAIL %s: the page reported errors: %s" % (name, errors[:5]), flush=True)
            self.close_page()

    def sim(self, *extra):
        ini = os.path.join(self.tmp, "sim.ini")
        shutil.copyfile(os.path.join(self.args.game, "data", "Xelto.ini"), ini)
        return subprocess.run([os.path.abspath(self.args.sim), "--ini", ini] + list(extra),
                              cwd=self.args.game, check=True, capture_output=True, text=True, timeout=120)

    def shot(self, name):
        if self.args.shots:
            os.makedirs(self.args.shots, exist_ok=True)
            self.browser.screenshot(os.path.join(self.args.shots, name))

    # The title's frame 30, on a browser that has never seen the page.
    def title_frame(self):
        b = self.open("?frames=30&scale=1")
        b.wait_for(STATE + ".frames >= 30", what="frame 30")
        first = b.eval("performance.getEntriesByName('xelto-first-frame')[0].startTime")
        print("  first frame shown %.0f ms after the page was asked for" % first)
        assert first < 1000, "the first frame took %.0f ms" % first
        expected_png = os.path.join(self.tmp, "frame30.png")
        self.sim("--frames", "30", "--shot", "30:" + expected_png)
        expected = png_rgb(expected_png)
        got = base64.b64decode(b.eval(CANVAS_RGB))
        assert len(got) == W * H * 3, "the canvas is not 320 x 240"
        # The title's line of keys (F1 OPTIONS  F2 PRACTICE  F3 REPLAYS) is the shell's, drawn on
        # the way to the canvas into the font's 8 rows from 226: the game's picture has none.
        keys = range(226, 234)
        differ = {y: sum(1 for x in range(W) if expected[(y * W + x) * 3:(y * W + x + 1) * 3]
                         != got[(y * W + x) * 3:(y * W + x + 1) * 3]) for y in range(H)}
        outside = sum(n for y, n in differ.items() if y not in keys)
        assert outside == 0, "%d of %d pixels differ from xelto-sim --shot 30" % (outside, W * H)
        assert sum(differ[y] for y in keys) > 100, "no line of keys on the title screen"
        self.shot("title.png")
        # What came before the first frame (compressed as the page's server sends it): under 1 MB.
        before = b.eval("(ff => performance.getEntriesByType('resource').filter(e => e.responseEnd <= ff)"
                        ".reduce((n, e) => n + e.encodedBodySize, performance.getEntriesByType('navigation')"
                        "[0].encodedBodySize))(performance.getEntriesByName('xelto-first-frame')[0].startTime)")
        print("  before the first frame: %.2f MB" % (before / 1e6))
        assert before < 1e6, "%.2f MB came before the first frame" % (before / 1e6)
        # Everything the page fetches, the music included, as its bodies came.
        b.wait_for("Object.keys(Module.xelto.audioState().decoded).length === 3", what="the music")
        sizes = b.eval("[performance.getEntriesByType('navigation')[0].encodedBodySize]"
                       ".concat(performance.getEntriesByType('resource').map(e => e.encodedBodySize))")
        total = sum(sizes)
        print("  the page with all its data: %.2f MB transferred in %d requests" % (total / 1e6, len(sizes)))
        assert total < 8e6, "the page transfers %.2f MB" % (total / 1e6)

    def timedemo(self):
        b = self.open("?timedemo")
        line = b.wait_for("document.getElementById('timedemo').textContent", timeout=120,
                          what="the timedemo's line")
        print("  page:      " + line)
        m = re.match(r"timedemo: (\d+) frames in [\d.]+ s = [\d.]+ fps; final ([0-9a-f]{16})$", line)
        assert m, "not a timedemo line: " + line
        replay = os.path.join(self.tmp, "clear.xrp")
        clear = os.path.join(self.args.src, "tests", "scenarios", "clear_rank3.txt")
        frames = sum(1 for ln in open(clear) if not ln.startswith("#"))
        r = self.sim("--frames", str(frames), "--input", clear, "--record", replay, "--timedemo")
        print("  xelto-sim: " + r.stderr.strip().splitlines()[-1])
        final = re.search(r"^final ([0-9a-f]{16})$", open(replay).read(), re.M).group(1)
        assert int(m.group(1)) == frames, "the page ran %s frames of %d" % (m.group(1), frames)
        assert m.group(2) == final, "final hash %s, xelto-sim records %s" % (m.group(2), final)

    def key_starts_and_moves(self):
        b = self.open("?scale=2")
        b.wait_for(STATE + ".frames > 10", what="the title screen")
        assert b.eval(STATE + ".state") == 0
        audio = b.eval("Module.xelto.audioState()")
        assert audio["context"] == "none", "sound started before a key was pressed"
        # A pad's press starts no sound: a pad that connects is told to click or tap once.
        b.eval("(e => { e.gamepad = {id: 'Test pad (STANDARD GAMEPAD)'}; dispatchEvent(e); return true; })"
               "(new Event('gamepadconnected'))")
        said = b.eval(MESSAGE)
        assert "Test pad" in said and "once for sound" in said, "a pad connected: " + said
        b.press("KeyZ", "z", 90)
        b.wait_for(STATE + ".state === 1", what="the game to start")
        # The key allowed sound: the game's first track plays, decoded to its whole length, and
        # the four effects are loaded.
        audio = b.wait_for("(a => a.context === 'running' && a.sources > 0 && a)(Module.xelto.audioState())",
                           what="the music to start")
        track = audio["manifest"]["tracks"]["odn201"]
        assert audio["track"] == "odn201" and audio["repeat"], audio
        assert abs(audio["decoded"]["odn201"] - track["tail"][1]) <= 2, \
            "odn201 decoded to %d frames, rendered %d" % (audio["decoded"]["odn201"], track["tail"][1])
        assert all(n > 0 for n in audio["effects"]) and len(audio["effects"]) == 4, audio["effects"]
        print("  sound: context at %d Hz, %s" % (audio["rate"], audio["decoded"]))
        # The ship flies in for two seconds, then follows the keys.
        b.wait_for(STATE + ".frames > 150 && " + STATE + ".x > 150", timeout=20, what="the ship to arrive")
        y0 = b.eval(STATE + ".y")
        b.press("ArrowDown", "ArrowDown", 40, hold=0.5)
        y1 = b.eval(STATE + ".y")
        assert y1 > y0 + 10, "the ship did not move down (y %d, then %d)" % (y0, y1)
        self.shot("play.png")
        # A hidden page pauses the game, as losing the focus does.
        b.eval("Object.defineProperty(document, 'hidden', {value: true, configurable: true}); "
               "document.dispatchEvent(new Event('visibilitychange')); true")
        # (The pause is the game's next frame: a hidden page gets none until it is shown again.)
        b.wait_for(STATE + ".state === 5", timeout=5, what="a hidden page to pause the game")
        frames = b.eval(STATE + ".frames")
        time.sleep(0.3)
        assert b.eval(STATE + ".state") == 5
        b.press("KeyX", "x", 88)
        b.wait_for(STATE + ".state === 1 || " + STATE + ".state === 2", what="the game to resume")
        assert b.eval(STATE + ".frames") > frames
        # Esc held down (its auto-repeat) pauses once and never ends the game.
        b.key("Escape", "Escape", 27, True)
        for _ in range(5):
            time.sleep(0.05)
            b.key("Escape", "Escape", 27, True, repeat=True)
        b.key("Escape", "Escape", 27, False)
        time.sleep(0.2)
        state = b.eval(STATE)
        assert state["state"] == 5 and not state["ended"], "Esc held: %s" % state

    def hi_score_survives_reload(self):
        b = self.open()
        b.wait_for(STATE + ".frames > 10", what="the title screen")
        hi_before = b.eval(STATE + ".hi")
        b.press("KeyZ", "z", 90)
        b.wait_for(STATE + ".state === 1", what="the game to start")
        # Holding fire scores within ten seconds; R then goes back to the title screen.
        b.key("KeyZ", "z", 90, True)
        try:
            b.wait_for(STATE + ".score > " + str(hi_before), timeout=30, what="a score")
        finally:
            b.key("KeyZ", "z", 90, False)
        score = b.eval(STATE + ".score")
        b.press("KeyR", "r", 82)
        b.wait_for(STATE + ".state === 0", what="the title screen again")
        # Saved to the browser's storage when the game ended.
        time.sleep(1.0)
        b.reload()
        b.wait_for(STATE + ".frames > 5", what="the reloaded page")
        hi = b.eval(STATE + ".hi")
        assert hi == score, "after a reload the hi score is %d, the game scored %d" % (hi, score)
        names = b.eval("FS.readdir('/save/replays').filter(n => n.endsWith('.xrp'))")
        assert names, "no replay kept"

    def dropped_replay(self):
        b = self.open()
        b.wait_for(STATE + ".frames > 5", what="the page")
        replay = os.path.join(self.tmp, "clear.xrp")
        if not os.path.exists(replay):
            self.timedemo_sim_record(replay)
        text = open(replay).read()
        drop = """((text, name) => {
          const dt = new DataTransfer();
          dt.items.add(new File([text], name));
          window.dispatchEvent(new DragEvent('drop', {dataTransfer: dt, cancelable: true}));
          return true;
        })(%s, %s)"""
        b.eval(drop % (json.dumps("not a replay\n"), json.dumps("bad.xrp")))
        b.wait_for("document.getElementById('message').textContent.startsWith('bad.xrp cannot be played: ')",
                   what="the refusal")
        assert b.eval(STATE + ".playback") == 0
        b.eval(drop % (json.dumps(text), json.dumps("clear.xrp")))
        b.wait_for(STATE + ".playback === 1", what="the playback")
        b.wait_for(STATE + ".state === 1", timeout=10, what="the replay's game")

    def reload_mid_game(self):
        """A reload in the middle of a game keeps its hi score and its replay so far."""
        b = self.open()
        score = start_and_score(b, 1)
        b.reload()
        hi, kept = kept_after_reload(b)
        assert hi >= score, "after a reload in the middle of a game the hi score is %d, it scored %d" % (hi, score)
        assert kept, "the game in the middle left no replay"
        # The replay is a whole one: the page checks it and plays it.
        b.eval("Module.xelto.save()")
        b.eval("document.getElementById('replays').value = %s; "
               "document.getElementById('play').click(); true" % json.dumps(kept[-1]))
        b.wait_for(STATE + ".watched === 'playing'", what="the kept replay to play")

    def closed_tab_mid_game(self):
        """A tab closed in the middle of a game keeps its hi score and replay."""
        b = self.open()
        tab = (b.session, b.target)
        score = start_and_score(b, 1)
        b.close_tab(tab)
        b.open_page(self.url)
        hi, kept = kept_after_reload(b)
        assert hi >= score, "after the tab was closed the hi score is %d, it scored %d" % (hi, score)
        assert kept, "the closed tab's game left no replay"
        # A hi score another tab kept (a record of its own) wins over a lower one in the settings
        # file that a later write left there.
        b.eval("""new Promise((done) => {
          const req = indexedDB.open('xelto', 1);
          req.onsuccess = () => {
            const tx = req.result.transaction('hi', 'readwrite');
            tx.objectStore('hi').put(Date.now(), 987654);
            tx.oncomplete = () => { req.result.close(); done(true); };
          };
        })""")
        b.reload()
        hi, _ = kept_after_reload(b)
        assert hi == 987654, "the largest hi score kept is 987654, the page has %d" % hi

    def two_tabs(self):
        """Two tabs: the one that scored less saving last never lowers the hi score, and neither
        loses the other's replay."""
        self.fresh_profile()
        b = self.open()
        hi0, kept0 = kept_after_reload(b)
        first = (b.session, b.target)
        second = b.open_page(self.url)
        kept_after_reload(b)
        b.use(first)
        high = start_and_score(b, hi0 + 400)
        b.press("KeyR", "r", 82)
        b.wait_for(STATE + ".state === 0", what="the first tab's title screen")
        b.wait_for("Module.xelto.storageState().saves > 0 && !Module.xelto.storageState().busy",
                   what="the first tab's save")
        b.use(second)
        low = start_and_score(b, 1)
        b.press("KeyR", "r", 82)
        b.wait_for(STATE + ".state === 0", what="the second tab's title screen")
        b.wait_for("Module.xelto.storageState().saves > 0 && !Module.xelto.storageState().busy",
                   what="the second tab's save")
        # The second tab heard of the first's replay and hi score.
        b.wait_for(KEPT + ".length >= %d" % (len(kept0) + 2), what="the first tab's replay in the second")
        print("  the first tab scored %d, the second %d and saved last" % (high, low))
        b.close_tab(first)
        b.close_tab(second)
        b.open_page(self.url)
        hi, kept = kept_after_reload(b)
        assert hi == max(high, low, hi0), "the hi score is %d after tabs scored %d and %d" % (hi, high, low)
        assert len(kept) >= len(kept0) + 2, "replays lost: %d before, %d after two games" % (len(kept0), len(kept))

    def failed_write_is_retried(self):
        """A write that fails is said on the page and tried again until it goes through."""
        fail_once = """(() => {
          const real = IDBDatabase.prototype.transaction;
          let failures = 1;
          IDBDatabase.prototype.transaction = function (names, mode, options) {
            if (mode === 'readwrite' && failures > 0) {
              failures -= 1;
              throw new DOMException('the disk is full', 'QuotaExceededError');
            }
            return real.call(this, names, mode, options);
          };
        })();"""
        b = self.open(before=lambda br: br.call("Page.addScriptToEvaluateOnNewDocument", {"source": fail_once}))
        start_and_score(b, 1)
        b.press("KeyR", "r", 82)
        b.wait_for(MESSAGE + ".includes('could not be kept')", what="the failure said")
        b.wait_for("Module.xelto.storageState().saves > 0", timeout=15, what="the write tried again")
        b.wait_for(MESSAGE + ".includes('kept again')", what="the failure put right")
        b.reload()
        _, kept = kept_after_reload(b)
        assert kept, "the replay was not kept after the write was tried again"

    def without_indexeddb(self):
        """Without IndexedDB the game plays, and the page says what is not kept."""
        gone = "Object.defineProperty(window, 'indexedDB', {value: undefined, configurable: true});"
        b = self.open(before=lambda br: br.call("Page.addScriptToEvaluateOnNewDocument", {"source": gone}))
        b.wait_for(STATE + ".frames > 10", what="the game without IndexedDB")
        text = b.eval(MESSAGE)
        assert "keeps no files" in text and "hi score" in text, "the page says: " + text
        b.press("KeyZ", "z", 90)
        b.wait_for(STATE + ".state === 1", what="the game to start")

    def touch_controls(self):
        """A phone at 390x844 and 844x390: fire starts a game, the stick moves the ship, and fire
        and dash are held with the stick at once."""
        for width, height, name in ((390, 844, "phone-portrait.png"), (844, 390, "phone-landscape.png")):
            def phone(br):
                br.call("Emulation.setDeviceMetricsOverride", {"width": width, "height": height,
                                                               "deviceScaleFactor": 3, "mobile": True})
                br.call("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
            b = self.open(before=phone)
            b.wait_for(STATE + ".frames > 10", what="the title screen")
            assert b.eval("document.body.classList.contains('touch')"), "no touch controls shown"
            size = b.eval("[document.getElementById('screen').getBoundingClientRect().width, innerWidth, "
                          "innerHeight, devicePixelRatio]")
            factor = size[0] * size[3] / W
            print("  %dx%d: the picture at %.2f times, %s" % (width, height, factor, size))
            assert abs(factor - round(factor)) < 0.01 and factor >= 1, "the picture's scale is not whole: %s" % size
            assert size[0] <= size[1], "the picture is wider than the screen"
            fire, dash, stick = (element_centre(b, i) for i in ("fire", "dash", "stick"))
            b.touch("touchStart", [(fire[0], fire[1], 1)])
            time.sleep(0.2)
            b.touch("touchEnd", [])
            b.wait_for(STATE + ".state === 1", what="fire to start a game")
            b.wait_for(STATE + ".frames > 150 && " + STATE + ".x > 150", timeout=20, what="the ship to arrive")
            y0 = b.eval(STATE + ".y")
            # Three fingers: the stick held down, fire and dash.
            b.touch("touchStart", [(stick[0], stick[1], 1)])
            b.touch("touchMove", [(stick[0], stick[1] + 60, 1)])
            b.touch("touchStart", [(stick[0], stick[1] + 60, 1), (fire[0], fire[1], 2)])
            b.touch("touchStart", [(stick[0], stick[1] + 60, 1), (fire[0], fire[1], 2), (dash[0], dash[1], 3)])
            held = b.wait_for("(s => s.in[1] === 1 && s.in[2] === 3 && s)(%s)" % STATE, what="stick, fire and dash held")
            time.sleep(0.4)
            y1 = b.eval(STATE + ".y")
            if self.args.shots:
                self.shot(name)
            b.touch("touchEnd", [])
            assert y1 > y0 + 10, "the stick did not move the ship down (y %d, then %d)" % (y0, y1)
            assert held["in"][0] == 0, held
            self.close_page()

    def shell_screens(self):
        """F1, F2 and F3 open the options, the practice menu and the theatre's list; practice
        starts from its menu, and the browser keeps F5 outside it."""
        b = self.open("?scale=2")
        b.wait_for(STATE + ".frames > 10", what="the title screen")
        b.eval("document.getElementById('stage').focus(); true")
        for code, vk, name in (("F1", 112, "options"), ("F2", 113, "practice menu"), ("F3", 114, "replays")):
            b.press(code, code, vk)
            b.wait_for(STATE + ".screen === 1", what="F%d to open the %s" % (vk - 111, name))
            if code == "F1":
                self.shot("page-options.png")
                self.level_gains(b)
            b.press("Escape", "Escape", 27)
            b.wait_for(STATE + ".screen === 0", what="Esc to close the " + name)
        b.wait_for(STATE + ".state === 0", what="the title screen still")
        # Practice: the menu's last item starts it (Up goes round to it).
        b.press("F2", "F2", 113)
        b.wait_for(STATE + ".screen === 1", what="the practice menu")
        b.press("ArrowUp", "ArrowUp", 38)
        b.press("Enter", "Enter", 13)
        b.wait_for(STATE + ".practice === 1", what="practice to start")
        b.press("F5", "F5", 116)
        b.wait_for(STATE + ".frames > 200", timeout=20, what="practice to go on")
        self.shot("page-practice.png")

    def level_gains(self, b):
        """In the options (MUSIC on top, EFFECTS below it) a step down takes 3 dB off either
        level; the levels are put back before the screen closes and saves."""
        gains = lambda: b.eval("Module.xelto.audioState().gains")
        assert gains() == [1, 1], gains()
        b.press("ArrowLeft", "ArrowLeft", 37)
        music = b.wait_for("(g => g[0] < 1 && g)(Module.xelto.audioState().gains)", what="music 9")
        b.press("ArrowDown", "ArrowDown", 40)
        b.press("ArrowLeft", "ArrowLeft", 37)
        b.press("ArrowLeft", "ArrowLeft", 37)
        both = b.wait_for("(g => g[1] < 0.6 && g)(Module.xelto.audioState().gains)", what="effects 8")
        print("  gains at music 9, effects 8: %.4f, %.4f" % (both[0], both[1]))
        assert abs(music[0] - 10 ** (-3 / 20)) < 1e-6, "music 9: gain %f" % music[0]
        assert abs(both[1] - 10 ** (-6 / 20)) < 1e-6, "effects 8: gain %f" % both[1]
        b.press("ArrowRight", "ArrowRight", 39)
        b.press("ArrowRight", "ArrowRight", 39)
        b.press("ArrowUp", "ArrowUp", 38)
        b.press("ArrowRight", "ArrowRight", 39)
        b.wait_for("(g => g[0] === 1 && g[1] === 1)(Module.xelto.audioState().gains)",
                   what="the levels put back")

    def offline_reload(self):
        """After the first visit the page plays with no server at all."""
        httpd, url = serve(os.path.abspath(self.args.site))
        try:
            b = self.open_at(url)
            b.wait_for(STATE + ".frames > 10", what="the first visit")
            b.wait_for("navigator.serviceWorker.ready.then(r => !!r.active)", what="the service worker")
            b.wait_for("caches.keys().then(k => Promise.all(k.map(n => caches.open(n).then(c => c.keys()))))"
                       ".then(l => l.flat().length >= 10)", timeout=30, what="the offline copy")
        finally:
            httpd.shutdown()
            httpd.server_close()
        b.reload()
        b.wait_for(STATE + ".frames > 10", timeout=30, what="the page offline")
        b.eval("document.getElementById('stage').focus(); true")
        b.press("KeyZ", "z", 90)
        b.wait_for(STATE + ".state === 1", what="a game offline")

    def replay_by_address(self):
        """?replay=URL: a replay from another server (CORS) is checked and plays to its final hash;
        one whose header lies is refused with the reason."""
        short = os.path.join(self.tmp, "replays", "short.xrp")
        os.makedirs(os.path.dirname(short), exist_ok=True)
        clear = os.path.join(self.args.src, "tests", "scenarios", "clear_rank3.txt")
        self.sim("--frames", "900", "--input", clear, "--record", short)
        text = open(short).read()
        final = re.search(r"^final ([0-9a-f]{16})$", text, re.M).group(1)
        liar = re.sub(r"^score \d+$", "score 999999", text, flags=re.M)
        open(os.path.join(self.tmp, "replays", "liar.xrp"), "w").write(liar)
        other, other_url = serve_cors(os.path.join(self.tmp, "replays"))
        try:
            b = self.open("?replay=" + other_url + "short.xrp&fast")
            b.wait_for(STATE + ".watched === 'playing'", timeout=30, what="the replay to play")
            b.wait_for(STATE + ".fast === 1", what="four times as fast")
            done = b.wait_for("(s => s.watched === 'done' && s)(%s)" % STATE, timeout=60, what="its end")
            assert done["final"] == final, "played to %s, the replay's final is %s" % (done["final"], final)
            assert final in b.eval(MESSAGE), b.eval(MESSAGE)
            self.close_page()
            b = self.open("?replay=" + other_url + "liar.xrp")
            b.wait_for(MESSAGE + ".includes('cannot be played')", timeout=30, what="the refusal")
            assert "999999" in b.eval(MESSAGE), b.eval(MESSAGE)
            assert b.eval(STATE + ".watched") == "refused"
            self.close_page()
            b = self.open("?replay=" + other_url + "missing.xrp")
            b.wait_for(MESSAGE + ".includes('cannot be fetched')", timeout=30, what="the missing replay said")
            b.pump(0.2)
            # The browser's own line for the missing file is no error of the page's.
            b.events = [e for e in b.events if "404" not in json.dumps(e)]
        finally:
            other.shutdown()
            other.server_close()

    def outbox_bounds(self):
        """The games waiting for the score board: at most 100, then at most 20 MB, the oldest
        dropped first, and kept in the browser's storage."""
        b = self.open()
        b.wait_for(STATE + ".frames > 5", what="the page")
        waiting = "Module.xelto.onlineState().waiting"
        put = "Module.xelto.outboxPut(%s, {score: %d, date: %s})"
        for i in range(101):
            b.eval(put % (json.dumps("game %d\n" % i), i, json.dumps("2026-12-%02dT10:00:%02dZ" % (1 + i // 60, i % 60))))
        names = b.eval(waiting)
        assert len(names) == 100 and names[0] == "20261201-100001-1.xrp", names[:3]
        # Two games of the same second and score are two files.
        b.eval(put % (json.dumps("again\n"), 100, json.dumps("2026-12-02T10:00:40Z")))
        assert "20261202-100040-100-2.xrp" in b.eval(waiting)
        big = "'x'.repeat(%d)" % (3 << 20)
        for i in range(7):
            b.eval(put % (big, 7, json.dumps("2027-01-01T00:00:0%dZ" % i)))
        names = b.eval(waiting)
        total = b.eval("%s.reduce((n, f) => n + FS.stat('/save/outbox/' + f).size, 0)" % waiting)
        assert total <= 20 << 20 and names[-1] == "20270101-000006-7.xrp", (len(names), total)
        assert len(names) == 6 and names[0] == "20270101-000001-7.xrp", names
        b.wait_for("(k => k.filter(n => n.startsWith('outbox/')).length === 6)"
                   "(Module.xelto.storageState().known)", timeout=30, what="the outbox kept")
        assert b.eval("Module.xelto.onlineState().state") == "none", "a page served alone asks no board"

    def timedemo_sim_record(self, replay):
        clear = os.path.join(self.args.src, "tests", "scenarios", "clear_rank3.txt")
        frames = sum(1 for ln in open(clear) if not ln.startswith("#"))
        self.sim("--frames", str(frames), "--input", clear, "--record", replay)


def find_chromium():
    for name in (os.environ.get("CHROMIUM", ""), "chromium", "chromium-browser", "google-chrome"):
        if name and shutil.which(name):
            return shutil.which(name)
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--site", required=True)
    ap.add_argument("--sim", required=True)
    ap.add_argument("--game", required=True, help="the native build's game folder (xelto-sim's data)")
    ap.add_argument("--src", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    ap.add_argument("--shots", help="keep screenshots of the page here")
    ap.add_argument("--only", help="run only the checks whose name contains this")
    args = ap.parse_args()
    chromium = find_chromium()
    if not chromium:
        print("SKIP: no Chromium on the PATH (set CHROMIUM)")
        return SKIP
    if not os.path.exists(os.path.join(args.site, "index.html")):
        print("FAIL: no page in %s (scripts/web.sh --build)" % args.site)
        return 1
    httpd, url = serve(os.path.abspath(args.site))
    checks = Checks(args, url, chromium)
    try:
        try:
            checks.open()
            checks.close_page()
        except Exception as e:  # noqa: BLE001
            print("SKIP: Chromium cannot start here (%s)" % e)
            return SKIP
        for name, fn in (("title frame 30 equals xelto-sim --shot 30", checks.title_frame),
                         ("timedemo ends with xelto-sim's final hash", checks.timedemo),
                         ("a key starts a game and moves the ship; hidden pauses", checks.key_starts_and_moves),
                         ("the hi score survives a reload", checks.hi_score_survives_reload),
                         ("a dropped replay plays, a bad one is refused", checks.dropped_replay),
                         ("a reload in the middle of a game keeps its hi score and replay", checks.reload_mid_game),
                         ("a tab closed in the middle of a game keeps them", checks.closed_tab_mid_game),
                         ("two tabs never lower the hi score nor lose a replay", checks.two_tabs),
                         ("a failed write is said and tried again", checks.failed_write_is_retried),
                         ("without IndexedDB the game plays and says what is not kept", checks.without_indexeddb),
                         ("touch at 390x844 and 844x390: start, move, fire and dash", checks.touch_controls),
                         ("F1, F2 and F3 open their screens; practice starts", checks.shell_screens),
                         ("?replay=URL plays to its final hash; a lying one is refused", checks.replay_by_address),
                         ("an offline reload after the first visit plays", checks.offline_reload),
                         ("the outbox keeps 100 games or 20 MB, the oldest dropped first", checks.outbox_bounds)):
            if args.only and args.only not in name:
                continue
            checks.run(name, fn)
    finally:
        if checks.browser:
            checks.browser.close()
        httpd.shutdown()
        shutil.rmtree(checks.tmp, ignore_errors=True)
    print("%d passed, %d failed" % (checks.passed, checks.failed))
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
