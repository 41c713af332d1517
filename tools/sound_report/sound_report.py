#!/usr/bin/python3
"""How the game sounds, in figures: renders the three music tracks through the game's own music
path (tools/render_music) and captures a whole rank-3 clear from the window (the committed
tests/scenarios/clear_rank3.txt as a replay, on a private Xvfb, the sound written by SDL's disk
audio driver), once with each soundfont, and prints:

  tracks   integrated loudness (EBU R128), RMS, peak, clipped samples, the worst mono fold-down
           loss over 10 s windows, the share of energy below 250 Hz, above 1 kHz and above
           6 kHz, the spectral centroid, and for the loops the largest sample step at the join
           against the largest one anywhere else in the track;
  play     the same over the capture, each effect's median level over the rest of the sound
           while it plays, and the boss's death sequence against the loudest 10 s before it.

  sound_report.py GAME_DIR [--font SF2]... [--no-capture] [--check] [--keep DIR]

GAME_DIR is a build's game folder (build/game); render_music is taken from the build beside it.
--check exits 1 when a figure misses its target (printed as FAIL lines): every 10 s of every
track loses at most 3 dB in mono; the tracks lie within 1 dB of each other in loudness; play
has at least 15 % of its energy above 1 kHz and a centroid of 1 kHz or more; each effect is at
least 3 dB over the rest; nothing clips; the death sequence is at most 3 dB above the loudest
10 s of play; every loop join steps no further than the track does elsewhere.
Needs numpy (Debian's python3-numpy: scripts/deps.sh test), Xvfb and the built game.
"""
import argparse
import math
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import wave

import numpy as np

RATE = 32000
FPS = 60
BUFFER = 1024  # the mixer's buffer: effects start at its boundaries
FONTS = ["/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2"]
# Tracks and whether they loop (rendered twice round, so that the join lies inside).
TRACKS = [("odn201", True), ("odn202", True), ("odn203", False)]
SOUNDS = ["bom1", "shot", "powitem", "hit01"]  # effect n is wav/SOUNDS[n].wav on channel n
SOUND_NAMES = ["explosion", "shot", "power-up", "reflect/rank tick"]
TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# Targets (the --check limits).
MONO_LOSS_DB = 3.0
LOUDNESS_SPREAD_LU = 1.0
ABOVE_1K_SHARE = 0.15
CENTROID_HZ = 1000.0
EFFECT_OVER_REST_DB = 3.0
DEATH_OVER_PLAY_DB = 3.0


def db(power_ratio):
    return 10 * math.log10(power_ratio) if power_ratio > 0 else float("-inf")


# ---- Measures ---------------------------------------------------------------------------------

def k_weighting(n_fft):
    """The K-weighting filter of ITU-R BS.1770 (a high shelf and a high pass, the two biquads
    designed for the rate as libebur128 does, which gives the standard's coefficients at
    48 kHz) as a frequency response on the bins of an rfft of n_fft points."""
    z = np.exp(-1j * 2 * np.pi * np.fft.rfftfreq(n_fft, 1.0 / RATE) / RATE)

    def biquad(b, a):
        return (b[0] + b[1] * z + b[2] * z * z) / (a[0] + a[1] * z + a[2] * z * z)
    f0, g, q = 1681.974450955533, 3.999843853973347, 0.7071752369554196
    k = math.tan(math.pi * f0 / RATE)
    vh = 10 ** (g / 20)
    vb = vh ** 0.4996667741545416
    a0 = 1 + k / q + k * k
    shelf = biquad([(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0],
                   [1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0])
    f0, q = 38.13547087602444, 0.5003270373238773
    k = math.tan(math.pi * f0 / RATE)
    a0 = 1 + k / q + k * k
    high_pass = biquad([1, -2, 1], [1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0])
    return shelf * high_pass


def k_weighted(x):
    """x (frames x 2, full scale 1.0) through the K-weighting filter. Applied by FFT over the
    whole signal padded with a second of silence, which the filter's response never reaches."""
    n = 1 << int(math.ceil(math.log2(len(x) + RATE)))
    h = k_weighting(n)
    return np.stack([np.fft.irfft(np.fft.rfft(x[:, ch], n) * h, n)[:len(x)] for ch in (0, 1)], 1)


def block_powers(kw, block, step):
    """Mean square of each block of the K-weighted signal, summed over the two channels."""
    sq = np.concatenate([[0.0], np.cumsum((kw * kw).sum(1))])
    starts = np.arange(0, len(kw) - block + 1, step)
    return (sq[starts + block] - sq[starts]) / block


def integrated_loudness(x):
    """EBU R128 / BS.1770-4 integrated loudness in LUFS: 400 ms blocks every 100 ms, gated at
    -70 LUFS and then 10 LU under the mean of the blocks that passed."""
    p = block_powers(k_weighted(x), int(0.4 * RATE), int(0.1 * RATE))
    if len(p) == 0:
        return float("-inf")
    p = p[-0.691 + 10 * np.log10(np.maximum(p, 1e-20)) > -70]
    if len(p) == 0:
        return float("-inf")
    gate = -0.691 + 10 * np.log10(p.mean()) - 10
    p = p[-0.691 + 10 * np.log10(p) > gate]
    return -0.691 + 10 * math.log10(p.mean())


def loudness_of(kw, lo, hi):
    """Loudness (LUFS, ungated) of frames [lo, hi) of a K-weighted signal."""
    seg = kw[lo:hi]
    return -0.691 + db((seg * seg).sum(1).mean()) if len(seg) else float("-inf")


def rms_db(x):
    return db(float(np.mean(x * x))) if x.size else float("-inf")


def mono_losses(x, window=10 * RATE):
    """dB lost when the two channels are summed to one ((L+R)/2) against the stereo mix, for
    each whole 10 s window (the last, shorter one too when it holds at least 2 s)."""
    out = []
    for lo in range(0, len(x), window):
        seg = x[lo:lo + window]
        if len(seg) < 2 * RATE:
            break
        stereo = np.mean(seg * seg)
        mono = np.mean(((seg[:, 0] + seg[:, 1]) / 2) ** 2)
        out.append(db(stereo / mono) if mono > 0 else float("inf"))
    return out


def spectrum_figures(x):
    """Shares of the energy below 250 Hz, above 1 kHz and above 6 kHz, and the centroid, from
    the power spectra of 4096-frame Hann windows of both channels."""
    n = 4096
    frames = len(x) // n * n
    if frames == 0:
        return 0.0, 0.0, 0.0, 0.0
    win = np.hanning(n)
    freqs = np.fft.rfftfreq(n, 1.0 / RATE)
    power = np.zeros(len(freqs))
    for ch in (0, 1):
        segs = x[:frames, ch].reshape(-1, n) * win
        power += (np.abs(np.fft.rfft(segs, axis=1)) ** 2).sum(0)
    total = power.sum()
    if total <= 0:
        return 0.0, 0.0, 0.0, 0.0
    return (power[freqs < 250].sum() / total, power[freqs > 1000].sum() / total,
            power[freqs > 6000].sum() / total, float((freqs * power).sum() / total))


def clipped(pcm):
    return int(np.count_nonzero((pcm >= 32767) | (pcm <= -32768)))


def largest_step(pcm, lo, hi):
    """The largest change from one sample to the next within frames [lo, hi), either channel."""
    seg = pcm[max(lo, 0):hi].astype(np.int32)
    return int(np.abs(np.diff(seg, axis=0)).max()) if len(seg) > 1 else 0


def common_figures(name, pcm):
    """The figures of a piece of stereo PCM, printed; returns them for the checks."""
    x = pcm.astype(np.float64) / 32768
    loud = integrated_loudness(x)
    low, above1k, above6k, centroid = spectrum_figures(x)
    losses = mono_losses(x)
    peak = db(float(np.max(np.abs(x))) ** 2)
    print(f"  {name}: {len(x) / RATE:.1f} s, loudness {loud:.1f} LUFS, RMS {rms_db(x):.1f} dBFS, "
          f"peak {peak:.1f} dBFS, {clipped(pcm)} clipped samples")
    print(f"  {name}: mono loss per 10 s {' '.join(f'{v:.1f}' for v in losses)} dB "
          f"(worst {max(losses, default=0):.1f})")
    print(f"  {name}: energy below 250 Hz {100 * low:.0f} %, above 1 kHz {100 * above1k:.1f} %, "
          f"above 6 kHz {100 * above6k:.2f} %; centroid {centroid:.0f} Hz")
    return {"loudness": loud, "losses": losses, "above1k": above1k, "centroid": centroid,
            "clipped": clipped(pcm)}


# ---- Reading ----------------------------------------------------------------------------------

def read_wave(path):
    with wave.open(path) as w:
        if w.getsampwidth() != 2 or w.getframerate() != RATE:
            raise SystemExit(f"{path}: expected 16-bit PCM at {RATE} Hz")
        pcm = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2")
        return pcm.reshape(-1, w.getnchannels()).astype(np.int32)


def read_raw(path):
    pcm = np.fromfile(path, dtype="<i2")
    return pcm[:len(pcm) // 2 * 2].reshape(-1, 2).astype(np.int32)


# ---- The tracks -------------------------------------------------------------------------------

def render_tracks(game, font, work, failures, reuse=False):
    render = os.path.join(os.path.dirname(game), "tools", "render_music", "render_music")
    loudness = {}
    for track, loops in TRACKS:
        out = os.path.join(work, f"{track}.wav")
        args = [render, os.path.join(game, track + ".mid"), out, "--soundfont", font]
        if loops:
            args += ["--loops", "2"]
        log_path = out + ".log"
        if not (reuse and os.path.exists(log_path)):
            log = subprocess.run(args, check=True, capture_output=True, text=True, timeout=300).stdout
            with open(log_path, "w") as f:
                f.write(log)
        with open(log_path) as f:
            log = f.read()
        frames = int(re.search(r"\((\d+) frames\) to its end", log).group(1))
        pcm = read_wave(out)
        f = common_figures(track, pcm)
        loudness[track] = f["loudness"]
        check_common(f"{os.path.basename(font)} {track}", f, failures, spectrum=False)
        if loops:
            # The join against the track's own steps, away from the join (the first round).
            join = largest_step(pcm, frames - 32, frames + 32)
            own = largest_step(pcm, 0, frames - 32)
            print(f"  {track}: loop join at frame {frames}: largest step {join} within 1 ms, "
                  f"largest step elsewhere {own}")
            if join > own:
                failures.append(f"{os.path.basename(font)} {track}: the loop join steps {join}, "
                                f"more than anywhere in the track ({own})")
    spread = max(loudness.values()) - min(loudness.values())
    print(f"  tracks' loudness spread: {spread:.1f} LU "
          f"({', '.join(f'{t} {v:.1f}' for t, v in loudness.items())})")
    if spread > LOUDNESS_SPREAD_LU:
        failures.append(f"{os.path.basename(font)}: the tracks' loudness differs by {spread:.1f} LU")


def check_common(what, f, failures, spectrum):
    worst = max(f["losses"], default=0)
    if worst > MONO_LOSS_DB:
        failures.append(f"{what}: mono fold-down loses {worst:.1f} dB in a 10 s window")
    if f["clipped"]:
        failures.append(f"{what}: {f['clipped']} clipped samples")
    if spectrum and f["above1k"] < ABOVE_1K_SHARE:
        failures.append(f"{what}: {100 * f['above1k']:.1f} % of the energy above 1 kHz")
    if spectrum and f["centroid"] < CENTROID_HZ:
        failures.append(f"{what}: centroid {f['centroid']:.0f} Hz")


# ---- The capture ------------------------------------------------------------------------------

def record_replay(game, work):
    """The committed rank-3 clear as a replay, and the trace of its calls frame by frame."""
    ini = os.path.join(work, "sim.ini")
    with open(ini, "w") as f:
        f.write("[button]\nshot=0\ndash=1\n[env]\nhis=0\ngamelv=1\n")
    replay = os.path.join(work, "clear_rank3.xrp")
    sim = os.path.join(game, "xelto-sim")
    subprocess.run([sim, "--ini", ini, "--frames", "12000", "--input",
                    os.path.join(TOP, "tests", "scenarios", "clear_rank3.txt"), "--record", replay],
                   cwd=game, check=True, capture_output=True, timeout=120)
    trace = subprocess.run([sim, "--replay", replay, "--trace", "-"], cwd=game, check=True,
                           capture_output=True, text=True, timeout=120).stdout
    calls, frame = [], 0
    for line in trace.splitlines():
        if line.startswith("F "):
            frame = int(line.split()[1])
        elif line.startswith("E "):
            calls.append((frame, line.split()[1:]))
    return replay, calls


def start_xvfb(log):
    """A private X server; it picks a free display itself (-displayfd), which also steers clear
    of servers that other roots on this machine run under numbers we cannot see."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "640x480x24",
                             "-nolisten", "tcp"], stdout=log, stderr=log, pass_fds=(write_end,))
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + 10
    while not number.endswith(b"\n") and time.monotonic() < deadline and xvfb.poll() is None:
        if select.select([read_end], [], [], 0.2)[0]:
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
    os.close(read_end)
    if not number.strip().isdigit():
        xvfb.kill()
        xvfb.wait()
        raise SystemExit("Xvfb did not start")
    return xvfb, ":" + number.strip().decode()


def start_capture(game, font, replay, work):
    """Starts the window program on the replay, on an Xvfb of its own, sound to a file."""
    folder = os.path.join(work, "game")
    os.makedirs(folder)
    shutil.copy(os.path.join(game, "xelto"), folder)
    for sub in ("bmp", "wav", "data"):
        shutil.copytree(os.path.join(game, sub), os.path.join(folder, sub))
    for track, _ in TRACKS:
        shutil.copy(os.path.join(game, track + ".mid"), folder)
    with open(os.path.join(folder, "Xelto.ini"), "w") as f:
        f.write(f"[disp]\nfullscreen=off\nscale=1\n[button]\nshot=0\ndash=1\n"
                f"[env]\nhis=0\ngamelv=1\nsoundfont={font}\n")
    log = open(os.path.join(work, "capture.log"), "w")
    xvfb, display = start_xvfb(log)
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="disk",
               SDL_DISKAUDIOFILE=os.path.join(work, "capture.raw"), XELTO_NO_MESSAGEBOX="1")
    env.pop("SDL_VIDEODRIVER", None)
    game_proc = subprocess.Popen([os.path.join(folder, "xelto"), "--replay", replay], cwd=folder,
                                 env=env, stdout=log, stderr=log)
    return xvfb, game_proc


def finish_capture(procs, seconds):
    xvfb, game_proc = procs
    try:
        status = game_proc.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        game_proc.kill()
        game_proc.wait()
        status = "timed out"
    xvfb.send_signal(signal.SIGTERM)
    xvfb.wait()
    return status


def effect_templates(wav_dir, volume):
    """Each effect as the mixer adds it into each channel: the sample times the channel volume
    over 128, truncated."""
    out = []
    for name in SOUNDS:
        w = read_wave(os.path.join(wav_dir, name + ".wav"))
        mono = w[:, 0] if w.shape[1] == 1 else w.mean(1).astype(np.int32)
        out.append(np.trunc(mono * volume / 128).astype(np.int64))
    return out


def effect_volume(both, shot, onsets):
    """The channel volume the effects were mixed at (of 128), read off the capture: the least
    squares scale of the shot over all the places it was played at, each up to its end or its
    restart (the music averages out). both is the sum of the channels, shot at full scale."""
    num = den = 0.0
    for i, o in enumerate(onsets):
        end = min(o + len(shot), onsets[i + 1] if i + 1 < len(onsets) else len(both), len(both))
        t = 2.0 * shot[:end - o]
        num += float(both[o:end] @ t)
        den += float(t @ t)
    return max(1, min(128, round(128 * num / den))) if den > 0 else 64


def source_effect_volume():
    """The effects' channel volume as the game sets it (kEffectVolume, of MIX_MAX_VOLUME = 128),
    or None when it cannot be read from the source."""
    import glob
    for path in glob.glob(os.path.join(TOP, "src", "**", "SdlAudio.h"), recursive=True):
        with open(path) as f:
            m = re.search(r"kEffectVolume\s*=\s*([^;]+);", f.read())
        expr = m and m.group(1).replace("MIX_MAX_VOLUME", "128")
        if expr and re.fullmatch(r"[0-9 ()*/+-]+", expr):
            return int(eval(expr.replace("/", "//")))  # noqa: S307 (digits and operators only)
    return None


def decode_onsets(x, tpl):
    """Where an effect starts in the mix, at buffer boundaries: going through them in order, an
    effect restarts at a boundary when its beginning explains that buffer of the mix better than
    the effect going on as it was (silence when it has run out). x and tpl are the sum of both
    channels. Returns the onsets, in frames."""
    onsets, current = [], None
    for b in range(0, len(x) - BUFFER + 1, BUFFER):
        seg = x[b:b + BUFFER]
        restart = tpl[:BUFFER]
        go_on = np.zeros(BUFFER)
        if current is not None and b - current < len(tpl):
            part = tpl[b - current:b - current + BUFFER]
            go_on[:len(part)] = part
        d = restart - go_on
        dd = float(d @ d)
        if dd <= 0:
            continue
        if 2 * float((seg - go_on) @ d) / dd - 1 > 0:
            onsets.append(b)
            current = b
    return onsets


def channel_signal(n_frames, tpl, onsets):
    """One effect channel as it played: each onset plays the effect until it ends or restarts."""
    out = np.zeros(n_frames)
    for i, o in enumerate(onsets):
        end = min(o + len(tpl), onsets[i + 1] if i + 1 < len(onsets) else n_frames, n_frames)
        out[o:end] = tpl[:end - o]
    return out


def frame_map(calls, onsets_by_sound):
    """Audio frame of each game frame, from the calls matched to the onsets found (a call's
    onset is the first buffer after it). The disk driver's clock runs slower than the game's
    (it sleeps a whole buffer's time after mixing each), so the map is found as a rate and an
    offset that line up most explosions, then followed from call to call.
    Returns (calls matched, calls, a function frame -> audio frame)."""
    events = [(f, int(a[1])) for f, a in calls if a[0] == "snd"]
    per_frame = RATE / FPS
    booms = np.array([f for f, n in events if n == 0], dtype=np.float64)
    found = np.array(onsets_by_sound[0], dtype=np.float64)
    best = (-1, 1.0, 0.0)
    for rate in np.arange(0.80, 1.10, 0.0005):
        diff = (found[None, :] - rate * per_frame * booms[:, None]).ravel()
        hist, edges = np.histogram(diff, bins=np.arange(-10 * RATE, 40 * RATE, BUFFER))
        k = int(np.argmax(hist))
        if hist[k] > best[0]:
            best = (int(hist[k]), rate, float(edges[k]))
    _, rate, offset = best
    onsets = {n: np.array(o, dtype=np.float64) for n, o in enumerate(onsets_by_sound)}
    pairs = []
    for f, n in events:
        o = onsets[n]
        p = offset + rate * per_frame * f
        near = o[(o >= p - 2 * BUFFER) & (o <= p + 3 * BUFFER)]
        if len(near):
            m = float(near[np.argmin(np.abs(near - p - BUFFER / 2))])
            pairs.append((f, m))
            offset += 0.1 * (m - BUFFER / 2 - p)
    fr = np.array([p[0] for p in pairs], dtype=np.float64)
    au = np.array([p[1] for p in pairs], dtype=np.float64)
    return len(pairs), len(events), lambda f: int(np.interp(f, fr, au))


def analyse_capture(game, font, pcm, calls, failures):
    tag = os.path.basename(font)
    print(f"  capture: {len(pcm) / RATE:.1f} s")
    wav_dir = os.path.join(game, "wav")
    both = (pcm[:, 0] + pcm[:, 1]).astype(np.float64)
    raw = [effect_templates(wav_dir, 128)[n].astype(np.float64) for n in range(len(SOUNDS))]
    # The volume is the game's; the capture's own estimate (found first at half volume, close
    # is enough) is a check that the capture is what it seems.
    estimate = effect_volume(both, raw[1], decode_onsets(both, raw[1]))
    volume = source_effect_volume() or estimate
    tpls = effect_templates(wav_dir, volume)
    onsets = [decode_onsets(both, 2.0 * t) for t in tpls]
    matched, total, audio_of = frame_map(calls, onsets)
    print(f"  capture: effects mixed at {volume}/128 (estimated from the shots: {estimate}); {matched} of {total} calls matched to "
          f"onsets ({', '.join(f'{len(o)} {SOUND_NAMES[n]}' for n, o in enumerate(onsets))})")
    chans = [channel_signal(len(pcm), t, o) for t, o in zip(tpls, onsets)]
    x = pcm.astype(np.float64)
    # The game from its start to the death sequence; the death sequence to the fanfare.
    play_from = audio_of(1)
    fanfare = next(f for f, a in calls if a[:2] == ["play", "odn203"])
    death_lo, death_hi = audio_of(death_start(calls)), audio_of(fanfare)
    play_hi = death_lo
    f = common_figures("play", pcm[play_from:play_hi])
    check_common(f"{tag} play", f, failures, spectrum=True)
    # Each effect over the rest while it plays.
    for n, (tpl, o) in enumerate(zip(tpls, onsets)):
        levels = []
        for i, at in enumerate(o):
            end = min(at + len(tpl), o[i + 1] if i + 1 < len(o) else len(pcm))
            eff = chans[n][at:end]
            rest = x[at:end] - chans[n][at:end, None]
            e, r = float(np.sum(eff * eff)) * 2, float(np.sum(rest * rest))
            if e > 0 and r > 0:
                levels.append(db(e / r))
        if not levels:
            print(f"  {SOUND_NAMES[n]}: not heard")
            continue
        med = float(np.median(levels))
        print(f"  {SOUND_NAMES[n]} over the rest: median {med:+.1f} dB over {len(levels)} plays "
              f"(lowest {min(levels):+.1f}, highest {max(levels):+.1f})")
        if med < EFFECT_OVER_REST_DB:
            failures.append(f"{tag}: {SOUND_NAMES[n]} only {med:+.1f} dB over the rest")
    # The death sequence against the loudest 10 s of play before it.
    kw = k_weighted(x / 32768)
    death_rms = rms_db(x[death_lo:death_hi] / 32768)
    death_lufs = loudness_of(kw, death_lo, death_hi)
    step, win = RATE // 2, 10 * RATE
    windows = range(play_from, max(play_from + 1, play_hi - win), step)
    loudest_rms = max(rms_db(x[lo:lo + win] / 32768) for lo in windows)
    loudest_lufs = max(loudness_of(kw, lo, lo + win) for lo in windows)
    print(f"  death sequence ({(death_hi - death_lo) / RATE:.1f} s): RMS {death_rms:.1f} dBFS, "
          f"{death_lufs:.1f} LUFS; loudest 10 s of play before it: RMS {loudest_rms:.1f} dBFS, "
          f"{loudest_lufs:.1f} LUFS; over it by {death_rms - loudest_rms:+.1f} dB RMS, "
          f"{death_lufs - loudest_lufs:+.1f} LU")
    if max(death_rms - loudest_rms, death_lufs - loudest_lufs) > DEATH_OVER_PLAY_DB:
        failures.append(f"{tag}: the death sequence is {death_rms - loudest_rms:+.1f} dB RMS, "
                        f"{death_lufs - loudest_lufs:+.1f} LU over the loudest 10 s of play")
    if clipped(pcm):
        failures.append(f"{tag}: {clipped(pcm)} clipped samples in play")


def death_start(calls):
    """The frame of the death sequence's first burst: the first of the explosions that follow
    each other nine frames apart up to the fanfare."""
    fanfare = next(f for f, a in calls if a[:2] == ["play", "odn203"])
    booms = [f for f, a in calls if a == ["snd", "0"] and f <= fanfare]
    start = booms[-1]
    for f in reversed(booms[:-1]):
        if start - f > 9:
            break
        start = f
    return start


# ---- The measures' own check -------------------------------------------------------------------

def self_test():
    """The measures on signals whose figures are known; returns (checks, failures)."""
    fails, checks = [], []
    t = np.arange(80 * RATE) / RATE

    def sine(freq, dbfs, seconds):
        n = int(seconds * RATE)
        v = 10 ** (dbfs / 20) * np.sin(2 * np.pi * freq * t[:n])
        return np.stack([v, v], 1)

    def expect(what, got, want, tol):
        ok = abs(got - want) <= tol
        checks.append(what)
        print(f"  {'ok  ' if ok else 'FAIL'} {what}: {got:.2f} (expected {want:.2f} +- {tol})")
        if not ok:
            fails.append(what)
    # EBU Tech 3341's first cases: a 1 kHz tone at -23 and -33 dBFS reads -23 and -33 LUFS; the
    # gate leaves out 10 s at -72 and at -36 dBFS on each side of 60 s at -23.
    expect("loudness of a tone at -23 dBFS", integrated_loudness(sine(997, -23, 20)), -23, 0.1)
    expect("loudness of a tone at -33 dBFS", integrated_loudness(sine(997, -33, 20)), -33, 0.1)
    gated = np.concatenate([sine(997, -72, 10), sine(997, -36, 10), sine(997, -23, 60),
                            sine(997, -36, 10), sine(997, -72, 10)])
    expect("loudness with the quiet ends gated", integrated_loudness(gated), -23, 0.1)
    rng = np.random.default_rng(1)
    a, b = rng.standard_normal(20 * RATE) * 0.1, rng.standard_normal(20 * RATE) * 0.1
    expect("mono loss of equal channels", max(mono_losses(np.stack([a, a], 1))), 0, 0.01)
    expect("mono loss of unrelated channels", max(mono_losses(np.stack([a, b], 1))), 3.01, 0.1)
    expect("mono loss of mostly opposed channels",
           max(mono_losses(np.stack([a, -0.8 * a + 0.2 * b], 1))), 16.2, 0.5)
    low, above1k, above6k, centroid = spectrum_figures(sine(2000, -20, 5) + sine(100, -40, 5))
    expect("share above 1 kHz of 2 kHz over a 100 Hz tone 20 dB down", above1k, 0.99, 0.002)
    expect("share below 250 Hz of the same", low, 0.0099, 0.002)
    expect("centroid of the same", centroid, 1981, 5)
    # An effect mixed into noise at buffer boundaries, restarted after one buffer once: found
    # where it was put, and nowhere else.
    tpl = np.concatenate([np.sin(np.arange(3000) * 0.3) * 3000 * np.exp(-np.arange(3000) / 800)])
    mix = rng.standard_normal(60 * BUFFER) * 1000
    put = [3 * BUFFER, 10 * BUFFER, 11 * BUFFER, 40 * BUFFER]
    mix += channel_signal(len(mix), tpl, put)
    found = decode_onsets(mix, tpl)
    checks.append("effect onsets")
    print(f"  {'ok  ' if found == put else 'FAIL'} effect onsets: found {found}, put {put}")
    if found != put:
        fails.append("effect onsets")
    return checks, fails


# ---- Main -------------------------------------------------------------------------------------

def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("game", nargs="?")
    ap.add_argument("--self-test", action="store_true",
                    help="check the measures on signals of known figures, and stop")
    ap.add_argument("--font", action="append")
    ap.add_argument("--no-capture", action="store_true")
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--keep", help="work in this folder and keep what was rendered and captured")
    ap.add_argument("--reuse", action="store_true",
                    help="with --keep: measure again what is there instead of making it anew")
    a = ap.parse_args()
    if a.self_test:
        checks, fails = self_test()
        print(f"{len(checks) - len(fails)} passed, {len(fails)} failed")
        return 1 if fails else 0
    if not a.game:
        ap.error("GAME_DIR is needed")
    game = os.path.abspath(a.game)
    fonts = a.font or FONTS
    work = a.keep or tempfile.mkdtemp(prefix="xelto-sound.")
    os.makedirs(work, exist_ok=True)
    failures = []
    try:
        captures = {}
        if not a.no_capture:
            replay, calls = record_replay(game, work)
            frames = max(f for f, _ in calls)
            # Both captures at once: each plays in real time.
            for i, font in enumerate(fonts):
                if a.reuse:
                    captures[font] = (os.path.join(work, f"capture{i}"), None)
                    continue
                d = os.path.join(work, f"capture{i}")
                shutil.rmtree(d, ignore_errors=True)
                os.makedirs(d)
                captures[font] = (d, start_capture(game, font, replay, d))
        for i, font in enumerate(fonts):
            print(f"== {font}")
            d = os.path.join(work, f"render{i}")
            os.makedirs(d, exist_ok=True)
            render_tracks(game, font, d, failures, a.reuse)
        for font, (d, procs) in captures.items():
            status = finish_capture(procs, frames / FPS + 120) if procs else 0
            print(f"== {font}, the rank-3 clear played in the window")
            if status != 0:
                failures.append(f"{os.path.basename(font)}: the window's replay ended with {status}")
                continue
            analyse_capture(game, font, read_raw(os.path.join(d, "capture.raw")), calls, failures)
    finally:
        if not a.keep:
            shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print("FAIL " + f)
    if a.check:
        print(f"{'all targets met' if not failures else f'{len(failures)} targets missed'}")
        return 1 if failures else 0
    return 0


if __name__ == "__main__":
    sys.exit(main())
