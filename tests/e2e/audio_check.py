#!/usr/bin/env python3
"""Checks what the game played, from the file SDL's disk audio driver wrote (raw signed 16-bit
little-endian stereo at RATE). Marks are byte counts of that file taken at the moment a key went
down, so they place each key press in the audio to within one mixer buffer.

  audio_check.py RAW WAV_DIR [--tick-at B] --start-at B --end-at B [--z held|tapped]
                 [--music on|off] [--rate R]

--tick-at:    the rank-change key: the rank tick (wav/hit01.wav) must begin after it and before
              the start, once, sample for sample, over silence (the title screen plays no
              music).
--start-at:   Z pressed on the title screen, starting a game.
--end-at:     the end of the stretch of play checked: Z released (held), or the next key (tapped).
--z held:     Z held from the start to the end: the shot sound (wav/shot.wav) must be heard once
              the ship has flown in, in volleys every 8 frames, and no more once Z is up.
--z tapped:   Z only tapped to start: no shot may be heard.
--music on:   from the start the stage music must sound within a second, with no silent stretch
              and no clipped sample, until the end. Its level is printed.
--music off:  the music must be silent throughout (nothing but the shots).
--title-at:   back to the title screen with R, the title seen in the window: from the next
              frames on, nothing may be heard (peak below -60 dBFS: the title screen stops the
              music at once).

The effects are mixed at half volume, so a sound effect adds exactly trunc(sample * 64 / 128)
(give or take 1 for rounding) to what else is playing, starting at a mixer buffer boundary:
subtracting a found shot leaves the music alone, which is then measured.
"""
import argparse
import array
import math
import os
import sys
import wave

EFFECT_VOLUME = 64  # of 128
BUFFER_FRAMES = 1024  # the mixer's buffer: sounds start at its boundaries
SHIP_ARRIVES_S = 1.5  # the ship waits 61 frames and flies in for 49 before it may fire
MUSIC_WITHIN_S = 1.0
# From the mark to the key's release reaching the game: starting xdotool, the X server's round
# trip and the next frame, all of them later on a busy machine. A volley may come that late; a
# fire button that stuck would go on every 8 frames through the second checked after the release.
RELEASE_LATENCY_S = 0.5
WINDOW_S = 0.1
# Volleys come 8 frames apart, heard at the mixer's buffers (about 2 frames each): 8 or 10. A
# frame late on a busy machine makes one gap longer and, the sound catching up, the next shorter:
# the gaps' median says the rate. A pacer that waits twice gives 16, which a build with the
# sanitizers (slower) still fails.
MAX_GAP = 14 if os.environ.get("XELTO_SLOW_BUILD") else 10


def dbfs(v: float) -> float:
    return 20 * math.log10(v / 32768) if v > 0 else float("-inf")


def load_pcm(path: str):
    """The recording's samples, left and right by turns."""
    pcm = array.array("h")
    with open(path, "rb") as f:
        pcm.frombytes(f.read())
    if sys.byteorder != "little":
        pcm.byteswap()
    return pcm


def load_raw(path: str):
    pcm = load_pcm(path)
    return pcm[0::2], pcm[1::2]


def load_effect(path: str):
    with wave.open(path) as w:
        if w.getsampwidth() != 2 or w.getnchannels() != 1:
            raise SystemExit(f"{path}: expected 16-bit mono")
        pcm = array.array("h")
        pcm.frombytes(w.readframes(w.getnframes()))
    return [int(v * EFFECT_VOLUME / 128) for v in pcm]


def exact_onsets(left, right, tpl, lo, hi):
    """Buffer boundaries in [lo, hi) where the recording is the template over silence."""
    found = []
    first = next(i for i, v in enumerate(tpl) if v)
    for off in range(lo - lo % BUFFER_FRAMES, hi, BUFFER_FRAMES):
        if off < 0 or off + len(tpl) > len(left):
            continue
        if any(left[off + i] for i in range(first)) or abs(left[off + first] - tpl[first]) > 1:
            continue
        if all(abs(left[off + i] - t) <= 1 and abs(right[off + i] - t) <= 1
               for i, t in enumerate(tpl)):
            found.append(off)
    return found


def mixed_onsets(chan, tpl, lo, hi):
    """Buffer boundaries in [lo, hi) where the template lies in the mix: subtracting it there
    takes away about its own energy (score near +1), elsewhere it adds that much (near -1)."""
    energy = sum(t * t for t in tpl)
    found = []
    for off in range(lo - lo % BUFFER_FRAMES, hi, BUFFER_FRAMES):
        if off < 0 or off + len(tpl) > len(chan):
            continue
        c = sum(chan[off + i] * t for i, t in enumerate(tpl))
        if (2 * c - energy) / energy > 0.5:
            found.append(off)
    return found


def subtract(chan, tpl, onsets, lo, hi):
    """The channel with each onset's sound taken out. A sound plays on its own mixer channel, and
    starting it again cuts the one before: each copy ends where the next one begins."""
    out = array.array("l", chan[lo:hi])
    ordered = sorted(onsets)
    for k, off in enumerate(ordered):
        length = len(tpl) if k + 1 == len(ordered) else min(len(tpl), ordered[k + 1] - off)
        for i in range(length):
            j = off + i - lo
            if 0 <= j < len(out):
                out[j] -= tpl[i]
    return out


def windows(samples, size):
    for i in range(0, len(samples) - size + 1, size):
        seg = samples[i:i + size]
        yield i, math.sqrt(sum(v * v for v in seg) / size), max(abs(v) for v in seg)


def main() -> int:
    ap = argparse.ArgumentParser()
    ap.add_argument("raw")
    ap.add_argument("wav_dir")
    ap.add_argument("--rate", type=int, default=32000)
    ap.add_argument("--tick-at", type=int)
    ap.add_argument("--start-at", type=int, required=True)
    ap.add_argument("--end-at", type=int, required=True)
    ap.add_argument("--z", choices=("held", "tapped"), default="held")
    ap.add_argument("--title-at", type=int)
    ap.add_argument("--music", choices=("on", "off"), default="on")
    a = ap.parse_args()
    rate = a.rate
    left, right = load_raw(a.raw)
    start, release = a.start_at // 4, a.end_at // 4
    failures = []
    print(f"audio: {len(left) / rate:.2f} s at {rate} Hz")

    # The rank tick, alone on the silent title screen.
    if a.tick_at is not None:
        tick_at = a.tick_at // 4
        tick = load_effect(os.path.join(a.wav_dir, "hit01.wav"))
        ticks = exact_onsets(left, right, tick, tick_at - BUFFER_FRAMES, start)
        if len(ticks) == 1:
            print(f"rank tick: hit01.wav sample for sample, "
                  f"{(ticks[0] - tick_at) / rate * 1000:+.0f} ms after the key")
        else:
            failures.append(f"rank tick: expected one hit01.wav between the key and the start, "
                            f"found {len(ticks)}")

    # The shots while Z is held, on top of the music.
    shot = load_effect(os.path.join(a.wav_dir, "shot.wav"))
    end = min(len(left), release + rate)
    shots = sorted(set(mixed_onsets(left, shot, start, end)) & set(mixed_onsets(right, shot, start, end)))
    rel = [(s - start) / rate for s in shots]
    held = [t for t in rel if t <= (release - start) / rate + RELEASE_LATENCY_S]
    late = [t for t in rel if t > (release - start) / rate + RELEASE_LATENCY_S]
    early = [t for t in held if t < SHIP_ARRIVES_S]
    gaps = [round((b - a_) * 60) for a_, b in zip(held, held[1:])]
    median_gap = sorted(gaps)[len(gaps) // 2] if gaps else 0
    if a.z == "tapped":
        if rel:
            failures.append(f"shots: Z was only tapped, yet shots at {[round(t, 3) for t in rel]} s")
        else:
            print("shots: none, as Z was only tapped")
    elif len(held) >= 3 and not early and not late and 6 <= median_gap <= MAX_GAP:
        print(f"shots: {len(held)} volleys while Z was held, the first {held[0]:.2f} s after the"
              f" start, {median_gap} frames apart (median; {min(gaps)}..{max(gaps)}); none after"
              f" the release")
    else:
        failures.append(f"shots: onsets (s after start) {[round(t, 3) for t in rel]}, "
                        f"gaps in frames {gaps}: expected >= 3 volleys 8 frames apart while held, "
                        f"none before {SHIP_ARRIVES_S} s, none after the release")

    # The music, with the shots taken out.
    music_l = subtract(left, shot, shots, start, release)
    music_r = subtract(right, shot, shots, start, release)
    size = int(rate * WINDOW_S)
    if a.music == "off":
        loudest = max(max(map(abs, music_l), default=0), max(map(abs, music_r), default=0))
        if loudest == 0:
            print(f"music: silent for the {(release - start) / rate:.2f} s of play, as it should be")
        else:
            failures.append(f"music: expected silence, peak {dbfs(loudest):.1f} dBFS")
    else:
        onset = next((i for i, v in enumerate(music_l) if abs(v) > 32 or abs(music_r[i]) > 32), None)
        if onset is None or onset / rate > MUSIC_WITHIN_S:
            failures.append(f"music: not heard within {MUSIC_WITHIN_S} s of the start")
        else:
            both = [v for pair in zip(music_l[onset:], music_r[onset:]) for v in pair]
            seconds = min(3, len(both) // (2 * rate))
            if seconds < 1:
                failures.append("music: less than a second of music to measure")
                seconds = 1
            first = both[:2 * rate * seconds]
            rms = math.sqrt(sum(v * v for v in first) / len(first))
            peak = max(abs(v) for v in first)
            clipped = sum(1 for v in both if v >= 32767 or v <= -32768)
            quietest = min(r for _, r, _ in windows(music_l[onset:], size))
            print(f"music: starts {onset / rate * 1000:.0f} ms after the start; first {seconds} s: "
                  f"RMS {dbfs(rms):.1f} dBFS, peak {dbfs(peak):.1f} dBFS; quietest 100 ms "
                  f"{dbfs(quietest):.1f} dBFS; {clipped} clipped samples")
            for n in range(seconds):
                part = both[2 * rate * n:2 * rate * (n + 1)]
                print(f"music: second {n + 1}: RMS "
                      f"{dbfs(math.sqrt(sum(v * v for v in part) / len(part))):.1f} dBFS, peak "
                      f"{dbfs(max(abs(v) for v in part)):.1f} dBFS")
            if clipped or peak >= 32767:
                failures.append("music: clipped")
            if quietest < 32768 * 10 ** (-50 / 20):
                failures.append(f"music: drops out (a 100 ms stretch at {dbfs(quietest):.1f} dBFS)")
            if rms < 32768 * 10 ** (-40 / 20):
                failures.append(f"music: too quiet ({dbfs(rms):.1f} dBFS RMS)")

    if a.title_at is not None:
        # Two frames for the key to be seen and the stop to reach the mixer, one buffer for the
        # mixer to have it. What the synthesizer's reverb still holds may ring on, far below
        # hearing: the test is for no audible sound, and says when it is all zeros.
        key = a.title_at // 4
        quiet_from = key + BUFFER_FRAMES + rate * 2 // 60
        rest = max(0, len(left) - quiet_from)
        after = [max(abs(l), abs(r)) for l, r in zip(left[quiet_from:], right[quiet_from:])]
        loudest = max(after, default=0)
        last = max((i for i, v in enumerate(after) if v), default=-1)
        if rest < rate // 4:
            failures.append(f"title: only {rest / rate:.2f} s of sound after R to check")
        elif loudest >= 32768 * 10 ** (-60 / 20):
            failures.append(f"title after R: sound at {dbfs(loudest):.1f} dBFS")
        else:
            zero = (quiet_from + last + 1 - key) / rate
            print(f"title after R: peak {dbfs(loudest):.1f} dBFS from "
                  f"{(quiet_from - key) / rate * 1000:.0f} ms after the key, all zeros from "
                  f"{zero * 1000:.0f} ms ({rest / rate:.2f} s checked)")

    for f in failures:
        print("FAIL " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
