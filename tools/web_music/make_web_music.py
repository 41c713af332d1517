#!/usr/bin/env python3
"""The page's music: each MIDI track rendered by render_music (the game's own FluidSynth path),
then encoded as Ogg Opus (for the browsers that play it) and as Ogg Vorbis, with music.json
telling the page where its round and its release are.

    make_web_music.py RENDER_MUSIC MIDI_FOLDER OUT_FOLDER [--soundfont SF2] [--quality Q]
                      [--opus-bitrate KBPS] [--check]

A track's file holds one round of the track, then the release of that round. Played once, the
page plays both; played repeating, it plays the round and then loops a copy of it with the release
laid over its beginning, as the synthesizer's own loop sounds (the notes of the round before still
ringing into the next). Frames are counted at the rendering's rate (music.json "rate")."""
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


def make_track(a, name, tmp):
    """Renders and encodes one track: (rate, its entry in music.json)."""
    mid = os.path.join(a.midi_folder, name + ".mid")
    once = os.path.join(tmp, name + "-once.wav")
    length = render(a.render_music, mid, once, a.soundfont, 0)
    rate, single = read_wave(once)
    if len(single) < length * 4:
        sys.exit("make_web_music: %s rendered to an unexpected length" % name)
    tail = len(single) // 4 - length
    vorbis, opus = name + ".ogg", name + ".opus"
    subprocess.run(["oggenc", "--quiet", "-q", a.quality, "-o", os.path.join(a.out_folder, vorbis),
                    once], check=True)
    subprocess.run(["opusenc", "--quiet", "--music", "--bitrate", a.opus_bitrate, once,
                    os.path.join(a.out_folder, opus)], check=True)
    if a.check:
        check(name, once, os.path.join(a.out_folder, vorbis), length, tmp)
    return rate, {"file": vorbis, "opus": opus, "once": length, "tail": [length, length + tail]}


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
    """The encoded file against its rendering: its length, its level over the round, and the step
    across the loop's join (the round's last frame to the first of the loop the page makes, the
    release laid over the round's beginning) against the largest step between two neighbouring
    frames inside the round."""
    decoded_path = os.path.join(tmp, name + "-decoded.wav")
    subprocess.run(["oggdec", "--quiet", "-o", decoded_path, encoded_path], check=True)
    src, dec = samples(rendered_path), samples(decoded_path)
    problems = []
    if len(dec) != len(src):
        problems.append("decoded to %d frames, rendered %d" % (len(dec) // 2, len(src) // 2))
    level_src, level_dec = db(rms(src, 0, length)), db(rms(dec, 0, length))
    steps = [max(abs(dec[2 * i] - dec[2 * i - 2]), abs(dec[2 * i + 1] - dec[2 * i - 1]))
             for i in range(1, length)]
    largest = max(steps)
    first = [dec[c] + (dec[2 * length + c] if 2 * length + c < len(dec) else 0) for c in (0, 1)]
    join = max(abs(first[0] - dec[2 * length - 2]), abs(first[1] - dec[2 * length - 1]))
    print("%s: %.2f s a round; RMS %.1f dBFS (rendered %.1f); step across the loop's join %d, "
          "largest inside the round %d" % (name, length / 32000, level_dec, level_src, join, largest))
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
    ap.add_argument("--quality", default="1", help="oggenc's quality (1: about 80 kbit/s)")
    ap.add_argument("--opus-bitrate", default="48", help="opusenc's bit rate in kbit/s")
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
