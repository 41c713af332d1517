#!/usr/bin/env python3
"""Measures the options screen's music and effects levels in what SDL's disk audio driver wrote
(raw signed 16-bit little-endian stereo at RATE) and checks that both follow one curve: the same
number of decibels for every step down from level 10, and silence at 0.

  levels_check.py effects RAW LEVEL:MARK...   one recording, the shot played at each level
  levels_check.py music LEVEL:RAW...           a recording for each level, of the same music
  [--rate R] [--step DB] [--tolerance DB] [--from S] [--seconds S]

effects: MARK is the recording's length in bytes when the level's key went down; the shot
(0.1 s) that the options screen plays at the new level starts at the next mixer buffer before
the next key's mark, and its RMS is taken over the whole shot from there.
music:   each RAW holds a game started at that level; the music starts at a mixer buffer from
silence, and its RMS is taken from --from seconds after its start for --seconds.

Prints a table of each level's RMS (dBFS) and its distance below level 10, and fails unless each
level lies STEP dB times its steps below level 10 (within TOLERANCE) and level 0 is silent.
"""
import argparse
import math
import sys

from audio_check import load_pcm as load

BUFFER_FRAMES = 1024  # sounds and the music start at the mixer's buffers
SHOT_S = 0.1
SEARCH_S = 0.5


def start_after(pcm, frame: int, within: int):
    """The mixer buffer in which sound begins at or after `frame` (within `within` frames), or
    None."""
    end = min(len(pcm) // 2, frame + within)
    for f in range(frame, end):
        if pcm[2 * f] or pcm[2 * f + 1]:
            return f - f % BUFFER_FRAMES
    return None


def rms_db(pcm, first: int, frames: int) -> float:
    part = pcm[2 * first:2 * (first + frames)]
    if not part:
        return float("-inf")
    power = sum(s * s for s in part) / len(part)
    return 10 * math.log10(power / 32768 ** 2) if power > 0 else float("-inf")


def check(levels, step: float, tolerance: float, what: str) -> bool:
    """levels: {level: dBFS}. Prints the table; true when every level is on the curve."""
    top = levels.get(10)
    if top is None or top == float("-inf"):
        print(f"{what}: no sound at level 10")
        return False
    good = True
    print(f"{what}: level  RMS dBFS  below 10  expected")
    for level in sorted(levels, reverse=True):
        db = levels[level]
        if level == 0:
            silent = db == float("-inf") or db < top - 80
            print(f"{what}: {level:5d}  {db:8.1f}  {'silent' if silent else 'NOT SILENT'}")
            good &= silent
            continue
        below = top - db
        want = step * (10 - level)
        ok = abs(below - want) <= tolerance
        print(f"{what}: {level:5d}  {db:8.1f}  {below:8.1f}  {want:8.1f}{'' if ok else '  OFF'}")
        good &= ok
    return good


def main() -> int:
    ap = argparse.ArgumentParser()
    ap.add_argument("kind", choices=["effects", "music"])
    ap.add_argument("args", nargs="+")
    ap.add_argument("--rate", type=int, default=32000)
    ap.add_argument("--step", type=float, default=3.0)
    ap.add_argument("--tolerance", type=float, default=0.5)
    ap.add_argument("--from", dest="start", type=float, default=0.5)
    ap.add_argument("--seconds", type=float, default=2.0)
    a = ap.parse_args()
    levels = {}
    if a.kind == "effects":
        pcm = load(a.args[0])
        marks = sorted((int(m), int(level)) for level, m in (p.split(":") for p in a.args[1:]))
        for k, (mark, level) in enumerate(marks):
            # A level's shot comes before the next key's mark (level 0 has none).
            until = marks[k + 1][0] // 4 if k + 1 < len(marks) else mark // 4 + int(SEARCH_S * a.rate)
            first = start_after(pcm, mark // 4, until - mark // 4)
            levels[level] = (float("-inf") if first is None
                             else rms_db(pcm, first, int(SHOT_S * a.rate)))
    else:
        for pair in a.args:
            level, path = pair.split(":", 1)
            pcm = load(path)
            first = start_after(pcm, 0, len(pcm) // 2)
            levels[int(level)] = (float("-inf") if first is None else
                                  rms_db(pcm, first + int(a.start * a.rate),
                                         int(a.seconds * a.rate)))
    return 0 if check(levels, a.step, a.tolerance, a.kind) else 1


if __name__ == "__main__":
    sys.exit(main())
