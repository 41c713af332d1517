#!/usr/bin/env python3
"""The page as it is served: the files Emscripten and the build made (STAGE) copied into SITE
under names that carry a hash of their bytes (xelto.1a2b3c4d.wasm), so that a browser never mixes
the files of two builds, with index.html pointing at them, the service worker that keeps them
for playing offline (sw.js, its cache named after the whole set), the web app manifest, and a
gzip copy (.gz) of each file worth compressing beside it, for a server that sends those.

    stamp_site.py STAGE SITE
"""
import gzip
import hashlib
import json
import os
import shutil
import sys

COMPRESS = (".js", ".wasm", ".data", ".html", ".json", ".webmanifest", ".css")


def digest(path):
    return hashlib.sha256(open(path, "rb").read()).hexdigest()[:8]


def stamped(name, h):
    stem, dot, ext = name.rpartition(".")
    return "%s.%s.%s" % (stem, h, ext) if dot else name + "." + h


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    stage, site = sys.argv[1], sys.argv[2]
    if os.path.isdir(site):
        shutil.rmtree(site)
    os.makedirs(os.path.join(site, "music"))
    files = {}
    # The music: each track's files, then its list with their new names.
    manifest = json.load(open(os.path.join(stage, "music", "music.json")))
    for entry in manifest["tracks"].values():
        for key in ("file", "opus"):
            if key in entry:
                src = os.path.join(stage, "music", entry[key])
                entry[key] = stamped(entry[key], digest(src))
                shutil.copyfile(src, os.path.join(site, "music", entry[key]))
    text = json.dumps(manifest, indent=1, sort_keys=True) + "\n"
    music_name = "music/music.%s.json" % hashlib.sha256(text.encode()).hexdigest()[:8]
    open(os.path.join(site, music_name), "w").write(text)
    for key, name in (("js", "xelto.js"), ("wasm", "xelto.wasm"), ("data", "xelto.data"),
                      ("page", "xelto_page.js")):
        src = os.path.join(stage, name)
        files[key] = stamped(name, digest(src))
        shutil.copyfile(src, os.path.join(site, files[key]))
    for name in ("icon.png", "icon-256.png", "manifest.webmanifest"):
        shutil.copyfile(os.path.join(stage, name), os.path.join(site, name))
    sizes = {k: os.path.getsize(os.path.join(site, files[k])) for k in ("wasm", "data")}
    config = {"js": files["js"], "wasm": files["wasm"], "data": files["data"], "music": music_name,
              "sizes": sizes}
    page = open(os.path.join(stage, "index.html")).read()
    marker = "<!--XELTO_FILES-->"
    if marker not in page:
        sys.exit("stamp_site: index.html has no %s" % marker)
    page = page.replace(marker, "<script>window.XELTO_FILES = %s;</script>\n<script src=\"%s\"></script>"
                        % (json.dumps(config, sort_keys=True), files["page"]))
    open(os.path.join(site, "index.html"), "w").write(page)
    # Everything the page needs offline; the page itself is cached as ./ and index.html.
    cached = ["./", "index.html", "icon.png", "icon-256.png", "manifest.webmanifest", music_name]
    cached += [files[k] for k in ("js", "wasm", "data", "page")]
    cached += ["music/" + e[k] for e in manifest["tracks"].values() for k in ("file", "opus") if k in e]
    version = hashlib.sha256(" ".join(sorted(cached[1:]) + [digest(os.path.join(site, "index.html"))])
                             .encode()).hexdigest()[:12]
    worker = open(os.path.join(stage, "sw.js")).read()
    worker = worker.replace("'@VERSION@'", json.dumps(version)).replace("'@FILES@'", json.dumps(cached))
    open(os.path.join(site, "sw.js"), "w").write(worker)
    for root, _, names in os.walk(site):
        for n in names:
            if n.endswith(COMPRESS) or n == "sw.js":
                path = os.path.join(root, n)
                with open(path, "rb") as f, gzip.open(path + ".gz", "wb", 9) as out:
                    out.write(f.read())
    print("The page: %s (version %s)" % (site, version))


if __name__ == "__main__":
    main()
