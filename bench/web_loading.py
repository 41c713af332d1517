#!/usr/bin/env python3
"""How the page loads on a slow line: headless Chromium with its network held to a rate (1.6
Mbit/s and 40 ms by default), a fresh profile each round (nothing cached), and for each round the
bytes that came before the game's first frame, the time to that frame, and the time until the
stage's track was fetched and decoded, ready to be heard. Each site given is measured in turn,
round by round, with medians, minimums and maximums at the end; --shot keeps a picture of the
page while it loads.

    bench/web_loading.py --site build-web/site [--site OLD/site --plain OLD/site] [--rounds 3]
                         [--mbit 1.6] [--latency 40] [--shot FILE.png]

A site is served by the page's own server (scripts/web_serve.py: gzip copies, the right types);
one named again with --plain is served as `python3 -m http.server` serves it (every file as it is),
as the page was served before it had that server.
"""
import argparse
import functools
import http.server
import os
import shutil
import socketserver
import statistics
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import page_test  # noqa: E402  (the browser, the page's server)

# The bytes each file had come with by the first frame: whole for a file done by then, a share for
# one still coming (its bytes taken to come evenly from its first to its last).
BEFORE_FIRST_FRAME = """(() => {
  const ff = performance.getEntriesByName('xelto-first-frame')[0].startTime;
  const nav = performance.getEntriesByType('navigation')[0];
  let bytes = nav.encodedBodySize, files = 1;
  for (const e of performance.getEntriesByType('resource')) {
    if (e.startTime >= ff) continue;
    const size = e.encodedBodySize || e.transferSize;
    if (e.responseEnd <= ff) { bytes += size; files += 1; continue; }
    const span = e.responseEnd - e.responseStart;
    if (span > 0 && ff > e.responseStart) bytes += size * (ff - e.responseStart) / span;
  }
  return [ff, bytes, files];
})()"""
STAGE_TRACK = ("(() => { const a = Module.xelto && Module.xelto.audioState && Module.xelto.audioState();"
               " return a && a.decoded && a.decoded.odn201 ? performance.now() : 0; })()")


class PlainHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve_plain(folder):
    httpd = socketserver.ThreadingTCPServer(("127.0.0.1", 0), functools.partial(PlainHandler, directory=folder))
    httpd.daemon_threads = True
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    return httpd, "http://127.0.0.1:%d/" % httpd.server_address[1]


def one_round(chromium, url, a, shot=None):
    profile = tempfile.mkdtemp(prefix="xelto-web-loading-")
    b = page_test.Browser(chromium, profile)
    try:
        def slow(br):
            br.call("Network.enable")
            br.call("Network.setCacheDisabled", {"cacheDisabled": True})
            rate = a.mbit * 1e6 / 8
            br.call("Network.emulateNetworkConditions", {"offline": False, "latency": a.latency,
                                                         "downloadThroughput": rate, "uploadThroughput": rate})
        b.open_page(url + "?nosw", slow)
        if shot:
            b.wait_for("(e => e && !e.hidden && parseFloat(e.querySelector('.fill').style.width) > 30)"
                       "(document.getElementById('loading'))", timeout=120, what="the bar a third full")
            b.screenshot(shot)
        b.wait_for("performance.getEntriesByName('xelto-first-frame').length", timeout=300, what="the first frame")
        ff, bytes_, files = b.eval(BEFORE_FIRST_FRAME)
        track = b.wait_for(STAGE_TRACK, timeout=600, what="the stage's track")
        return ff / 1000, bytes_ / 1e6, files, track / 1000
    finally:
        b.close()
        shutil.rmtree(profile, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--site", action="append", required=True)
    ap.add_argument("--plain", action="append", default=[], help="a --site to serve as plain files")
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--mbit", type=float, default=1.6)
    ap.add_argument("--latency", type=float, default=40)
    ap.add_argument("--shot", help="a picture of the first site's page while it loads")
    a = ap.parse_args()
    chromium = page_test.find_chromium()
    if not chromium:
        print("no Chromium on the PATH")
        return 1
    servers, results = [], {}
    for site in a.site:
        folder = os.path.abspath(site)
        httpd, url = serve_plain(folder) if site in a.plain else page_test.serve(folder)
        servers.append((site, httpd, url))
        results[site] = []
    try:
        for r in range(a.rounds):
            for site, _, url in servers:
                shot = a.shot if (a.shot and r == 0 and site == a.site[0]) else None
                got = one_round(chromium, url, a, shot)
                results[site].append(got)
                print("round %d %s: %.2f MB in %d files before the first frame at %.2f s; the stage's "
                      "track ready at %.2f s" % (r + 1, site, got[1], got[2], got[0], got[3]), flush=True)
    finally:
        for _, httpd, _ in servers:
            httpd.shutdown()
    print("At %.1f Mbit/s, %d ms; medians (min - max) of %d rounds; load %s" %
          (a.mbit, a.latency, a.rounds, open("/proc/loadavg").read().split()[0]))
    for site, rows in results.items():
        col = lambda i: [row[i] for row in rows]  # noqa: E731
        f = lambda v, unit: "%.2f %s (%.2f - %.2f)" % (statistics.median(v), unit, min(v), max(v))  # noqa: E731
        print("%s%s: before the first frame %s; first frame %s; the stage's track %s" %
              (site, " (plain)" if site in a.plain else "", f(col(1), "MB"), f(col(0), "s"), f(col(3), "s")))
    return 0


if __name__ == "__main__":
    sys.exit(main())
