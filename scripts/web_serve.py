#!/usr/bin/env python3
"""Serves the page's folder on 127.0.0.1 with the headers a real server should send: .wasm as
application/wasm (and the other types the page uses), the gzip copy of a file (FILE.gz, made when
the page is built) where the browser takes gzip, the files whose names carry a hash cached for a
year as immutable, and index.html, sw.js and the manifest asked again each time (no-cache).

    scripts/web_serve.py [--port N] SITE

A port that is taken is said in one line (status 1)."""
import argparse
import errno
import functools
import http.server
import os
import re
import socketserver
import sys

TYPES = {".wasm": "application/wasm", ".data": "application/octet-stream",
         ".js": "text/javascript", ".json": "application/json", ".html": "text/html; charset=utf-8",
         ".webmanifest": "application/manifest+json", ".ogg": "audio/ogg", ".opus": "audio/ogg",
         ".png": "image/png", ".xrp": "text/plain; charset=utf-8"}
HASHED = re.compile(r"\.[0-9a-f]{8}\.[a-z]+$")


class PageHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES)

    def log_message(self, *args):
        pass

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        gz = path + ".gz"
        wants = "gzip" in self.headers.get("Accept-Encoding", "")
        if not (wants and os.path.isfile(gz) and os.path.isfile(path)):
            self._gzip = False
            return super().send_head()
        self._gzip = True
        f = open(gz, "rb")
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(os.fstat(f.fileno()).st_size))
        self.send_header("Vary", "Accept-Encoding")
        self.end_headers()
        return f

    def end_headers(self):
        name = self.path.split("?", 1)[0]
        if HASHED.search(name):
            self.send_header("Cache-Control", "public, max-age=31536000, immutable")
        else:
            self.send_header("Cache-Control", "no-cache")
        super().end_headers()


class PageServer(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A browser that leaves (a closed tab, a reload) mid-file is no error of the server's.
        if isinstance(sys.exc_info()[1], (BrokenPipeError, ConnectionResetError)):
            return
        super().handle_error(request, client_address)


def make_server(folder, port, bind="127.0.0.1"):
    return PageServer((bind, port), functools.partial(PageHandler, directory=folder))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--port", type=int, default=8000)
    ap.add_argument("site")
    a = ap.parse_args()
    try:
        httpd = make_server(a.site, a.port)
    except OSError as e:
        if e.errno == errno.EADDRINUSE:
            print("scripts/web.sh: port %d on 127.0.0.1 is taken (another server runs there); "
                  "choose another: scripts/web.sh --port N" % a.port, file=sys.stderr)
        else:
            print("scripts/web.sh: cannot serve on 127.0.0.1:%d: %s" % (a.port, e.strerror), file=sys.stderr)
        return 1
    print("Serving on http://127.0.0.1:%d/ (Ctrl+C stops it)" % a.port, flush=True)
    try:
        httpd.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
