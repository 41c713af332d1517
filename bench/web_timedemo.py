#!/usr/bin/env python3
"""The page's timedemo against xelto-sim's, side by side on the same machine: each round plays the
committed rank-3 clear once in headless Chromium (index.html?timedemo, a fresh page) and once in
xelto-sim --timedemo, taking turns, and the medians, minimums and maximums follow.

    bench/web_timedemo.py --site build-web/site --sim build/game/xelto-sim --game build/game [--rounds 7]
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import page_test  # noqa: E402  (the browser, the server)

LINE = re.compile(r"timedemo: (\d+) frames in ([\d.]+) s = ([\d.]+) fps")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--site", required=True)
    ap.add_argument("--sim", required=True)
    ap.add_argument("--game", required=True)
    ap.add_argument("--rounds", type=int, default=7)
    a = ap.parse_args()
    src = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    clear = os.path.join(src, "tests", "scenarios", "clear_rank3.txt")
    frames = sum(1 for ln in open(clear) if not ln.startswith("#"))
    chromium = page_test.find_chromium()
    if not chromium:
        print("no Chromium on the PATH")
        return 1
    httpd, url = page_test.serve(os.path.abspath(a.site))
    tmp = tempfile.mkdtemp(prefix="xelto-web-timedemo-")
    ini = os.path.join(tmp, "X.ini")
    browser = page_test.Browser(chromium, os.path.join(tmp, "profile"))
    page, native = [], []
    try:
        for r in range(a.rounds):
            browser.open_page(url + "?timedemo")
            line = browser.wait_for("document.getElementById('timedemo').textContent", timeout=120)
            browser.call("Target.closeTarget", {"targetId": browser.target}, session=False)
            browser.session = None
            page.append(float(LINE.match(line).group(3)))
            with open(ini, "w") as f:
                f.write("[button]\nshot=0\ndash=1\n[env]\nhis=0\ngamelv=1\n")
            out = subprocess.run([os.path.abspath(a.sim), "--ini", ini, "--frames", str(frames), "--input",
                                  clear, "--timedemo"], cwd=a.game, capture_output=True, text=True,
                                 check=True).stderr
            native.append(float(LINE.search(out).group(3)))
            print("round %d: page %.0f fps, xelto-sim %.0f fps" % (r + 1, page[-1], native[-1]), flush=True)
            time.sleep(0.2)
    finally:
        browser.close()
        httpd.shutdown()
    ratios = [p / n for p, n in zip(page, native)]
    for name, v in (("page", page), ("xelto-sim", native)):
        print("%-9s median %.0f fps (%.0f - %.0f)" % (name, statistics.median(v), min(v), max(v)))
    print("page / xelto-sim, round by round: median %.2f (%.2f - %.2f); load %s" %
          (statistics.median(ratios), min(ratios), max(ratios), open("/proc/loadavg").read().split()[0]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
