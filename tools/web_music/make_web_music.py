#!/usr/bin/env python3
"""The page's music: each MIDI track rendered by render_music (the game's own FluidSynth path),
then encoded as Ogg Vorbis, with music.json telling the page where its loop and its end are.

    make_web_music.py RENDER_MUSIC MIDI_FOLDER OUT_FOLDER [--soundfont SF2] [--quality Q]

A track's file holds two rounds of the track played repeating, then the release of a single pass:
played repeating, the page loops the second round (whose beginning carries the first round's
release, as the synthesizer's own loop does; its last 50 ms fade into the first round's, so that
the jump back is seamless); played once, it plays the first round and then the release. Frames are counted at the rendering's rate (music.json "rate")."""
import argparse
import array
import json
import math
import os
import re
import subprocess
import sys
import tempfile
import wave
from concurrent.futures import ThreadPoolExecutor

TRACKS = ("odn201", "odn202", "odn203")


def render(tool, mid, out, soundfont, loops):
    cmd = [tool, mid, out] + (["--loops", str(loops)] if loops else [])
    if soundfont:
        cmd += ["--soundfont", soundfont]
    text = subprocess.run(cmd, check=True, capture_output=True, text=True).stdout
    m = re.search(r"\((\d+) frames\) to its end", text)
    if not m:
        sys.exit("make_web_music: render_music did not give the track's length:\n" + text)
    return int(m.group(1))


def read_wave(path):
    with wave.open(path, "rb") as w:
        if w.getnchannels() != 2 or w.getsampwidth() != 2:
            sys.exit("make_web_music: %s is not 16-bit stereo" % path)
        return w.getframerate(), w.readframes(w.getnframes())


# The loop's last 50 ms fade into the 50 ms before the loop's start (the end of the first round):
# from the loop's end, the jump back to its start then lands where the sound already leads. The
# two stretches play the same notes, but what still rings from before them (the release of the
# round before, the chorus and reverb) is not the same from one round to the next.
JOIN_FRAMES = 1600


def close_the_loop(s, length):
    n = min(JOIN_FRAMES, length)
    for i in range(n):
        t = (i + 1) / n
        for c in (0, 1):
            end, before = 2 * (2 * length - n + i) + c, 2 * (length - n + i) + c
            s[end] = int(round((1 - t) * s[end] + t * s[before]))


def make_track(a, name, tmp):
    """Renders, joins and encodes one track: (rate, its entry in music.json)."""
    mid = os.path.join(a.midi_folder, name + ".mid")
    looped, once = os.path.join(tmp, name + "-loop.wav"), os.path.join(tmp, name + "-once.wav")
    with ThreadPoolExecutor(2) as pool:
        lengths = list(pool.map(lambda job: render(a.render_music, mid, job[0], a.soundfont, job[1]),
                                ((looped, 2), (once, 0))))
    length = lengths[0]
    rate, two_rounds = read_wave(looped)
    _, single = read_wave(once)
    if len(two_rounds) != 2 * length * 4 or len(single) < length * 4:
        sys.exit("make_web_music: %s rendered to an unexpected length" % name)
    release = single[length * 4:]
    rounds = array.array("h")
    rounds.frombytes(two_rounds)
    close_the_loop(rounds, length)
    two_rounds = rounds.tobytes()
    joined = os.path.join(tmp, name + ".wav")
    with wave.open(joined, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(two_rounds + release)
    out = name + ".ogg"
    subprocess.run(["oggenc", "--quiet", "-q", a.quality, "-o", os.path.join(a.out_folder, out),
                    joined], check=True)
    tail = len(release) // 4
    if a.check:
        check(name, joined, os.path.join(a.out_folder, out), length, tmp)
    return rate, {"file": out, "once": length, "loop": [length, 2 * length],
                  "tail": [2 * length, 2 * length + tail]}


def samples(path):
    _, frames = read_wave(path)
    s = array.array("h")
    s.frombytes(frames)
    return s


def db(v):
    return 20 * math.log10(v / 32768) if v > 0 else -200.0


def rms(s, start, end):
    part = s[2 * start:2 * end:7]  # every 7th sample: both channels, plenty for a level
    return math.sqrt(sum(x * x for x in part) / max(1, len(part)))


def check(name, rendered_path, encoded_path, length, tmp):
    """The encoded file against its rendering: its length, its level over the loop, and the step
    across the loop's join (the last frame of the loop to its first) against the largest step
    between two neighbouring frames inside the loop."""
    decoded_path = os.path.join(tmp, name + "-decoded.wav")
    subprocess.run(["oggdec", "--quiet", "-o", decoded_path, encoded_path], check=True)
    src, dec = samples(rendered_path), samples(decoded_path)
    problems = []
    if len(dec) != len(src):
        problems.append("decoded to %d frames, rendered %d" % (len(dec) // 2, len(src) // 2))
    lo, hi = length, 2 * length
    level_src, level_dec = db(rms(src, lo, hi)), db(rms(dec, lo, hi))
    steps = [max(abs(dec[2 * i] - dec[2 * i - 2]), abs(dec[2 * i + 1] - dec[2 * i - 1]))
             for i in range(lo + 1, hi)]
    largest = max(steps)
    join = max(abs(dec[2 * lo] - dec[2 * hi - 2]), abs(dec[2 * lo + 1] - dec[2 * hi - 1]))
    print("%s: %.2f s a round; loop RMS %.1f dBFS (rendered %.1f); step across the join %d, "
          "largest inside the loop %d" % (name, length / 32000, level_dec, level_src, join, largest))
    if abs(level_dec - level_src) > 0.5:
        problems.append("level %.1f dB off" % (level_dec - level_src))
    if join > largest:
        problems.append("the loop's join steps further than anything inside it")
    if problems:
        sys.exit("make_web_music: %s: %s" % (name, "; ".join(problems)))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("render_music")
    ap.add_argument("midi_folder")
    ap.add_argument("out_folder")
    ap.add_argument("--soundfont", default="")
    ap.add_argument("--quality", default="3")
    ap.add_argument("--check", action="store_true",
                    help="decode each file again (oggdec) and compare it with its rendering")
    a = ap.parse_args()
    os.makedirs(a.out_folder, exist_ok=True)
    manifest = {"tracks": {}}
    with tempfile.TemporaryDirectory() as tmp, ThreadPoolExecutor(len(TRACKS)) as pool:
        done = pool.map(lambda name: make_track(a, name, tmp), TRACKS)
        for name, (rate, entry) in zip(TRACKS, done):
            manifest["rate"] = rate
            manifest["tracks"][name] = entry
    with open(os.path.join(a.out_folder, "music.json"), "w") as f:
        json.dump(manifest, f, indent=1, sort_keys=True)
        f.write("\n")


if __name__ == "__main__":
    main()
