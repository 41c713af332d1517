#!/usr/bin/env python3
"""The page in a real browser: Debian's headless Chromium, driven through the DevTools protocol
(over a pipe, so nothing but Python's standard library is needed), against the page served on
127.0.0.1.

    page_test.py --site build-web/site --sim build/game/xelto-sim --game build/game [--shots DIR]

Checks, each on a fresh page and the first on a fresh browser profile:
  - the canvas after the title's frame 30 is xelto-sim --shot 30, pixel for pixel, and the first
    frame was shown within a second of the page being asked for;
  - ?timedemo plays the committed rank-3 clear to the final hash xelto-sim records for it;
  - a key press starts a game and the cursor keys move the ship; a hidden page pauses the game,
    and so does Esc held down, once;
  - the hi score a game writes is there again after the page is reloaded;
  - a replay dropped onto the page plays back, and a file that is no replay is refused;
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

    def open_page(self, url):
        target = self.call("Target.createTarget", {"url": "about:blank"}, session=False)
        attached = self.call("Target.attachToTarget", {"targetId": target["targetId"], "flatten": True},
                             session=False)
        self.session = attached["sessionId"]
        self.target = target["targetId"]
        for domain in ("Page", "Runtime", "Log"):
            self.call(domain + ".enable")
        self.navigate(url)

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


# ---- the checks ----------------------------------------------------------------------------

class Checks:
    def __init__(self, args, url, chromium):
        self.args, self.url, self.chromium = args, url, chromium
        self.passed, self.failed = 0, 0
        self.tmp = tempfile.mkdtemp(prefix="xelto-page-test-")
        self.profile = os.path.join(self.tmp, "profile")
        self.browser = None

    def open(self, query=""):
        if self.browser is None:
            self.browser = Browser(self.chromium, self.profile)
        self.browser.open_page(self.url + query)
        return self.browser

    def close_page(self):
        if self.browser and self.browser.session:
            self.browser.call("Target.closeTarget", {"targetId": self.browser.target}, session=False)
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
        differ = sum(1 for i in range(0, len(expected), 3) if expected[i:i + 3] != got[i:i + 3])
        assert len(got) == W * H * 3, "the canvas is not 320 x 240"
        assert differ == 0, "%d of %d pixels differ from xelto-sim --shot 30" % (differ, W * H)
        self.shot("title.png")
        # Everything the page fetches, the music included, as its bodies came (not compressed: the
        # test's server, like python3 -m http.server, sends files as they are).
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
                         ("a dropped replay plays, a bad one is refused", checks.dropped_replay)):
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
