"""Sound effects and music loops, synthesised from oscillators and noise.

Effects are 22050 Hz, music loops 11025 Hz (mono, 16-bit PCM). Loops
(engine, wind, the four music tracks) are seamless: every periodic part has
a whole number of cycles in the loop, noise is filtered circularly and note
tails that run past the end are wrapped round to the start.
"""

import math
import os

from . import synth as s

SR = 22050
MUSIC_SR = 11025
SFX_PEAK = 0.9
MUSIC_PEAK = 0.7


def secs(t, rate=SR):
    return int(round(t * rate))


# -- effects --------------------------------------------------------------------
def click():
    n = secs(0.06)
    tone = s.osc(lambda i: 1900.0 - 1000.0 * min(1.0, i / (0.02 * SR)), n, SR, "sine")
    x = s.mul(tone, s.env_exp(n, SR, 0.011, attack=0.0008))
    tick = s.filt(s.noise(n, 11), "highpass", 3000, 0.7)
    tick = s.mul(tick, s.env_exp(n, SR, 0.002, attack=0.0003))
    x = [a + 0.5 * b for a, b in zip(x, tick)]
    return s.fade_edges(x, SR, 0.0005, 0.004)


def horn():
    n = secs(0.6)
    bend = secs(0.05)

    def pitch(f):
        return lambda i: f * (0.97 + 0.03 * min(1.0, i / bend)) * (1 + 0.003 * math.sin(s.TAU * 5.0 * i / SR))
    low = s.osc(pitch(311.0), n, SR, "square", 0.45)
    low2 = s.osc(pitch(313.2), n, SR, "saw")
    high = s.osc(pitch(369.0), n, SR, "saw")
    high2 = s.osc(pitch(371.5), n, SR, "square", 0.4)
    x = [0.3 * a + 0.22 * b + 0.3 * c + 0.18 * d for a, b, c, d in zip(low, low2, high, high2)]
    x = s.filt(x, "lowpass", 2400, 0.9)
    x = s.filt(x, "highpass", 180, 0.7)
    x = s.soft_clip(x, 1.6)
    x = s.mul(x, s.env_adsr(n, SR, 0.018, 0.12, 0.85, 0.09))
    return x


def engine_loop():
    """One second of a diesel idle at 40 firings per second. Every partial
    is a whole number of hertz, so the loop closes exactly."""
    n = SR
    base = 40
    phases = [0.13, 0.71, 0.37, 0.92, 0.05, 0.58, 0.26, 0.84, 0.44, 0.67, 0.19, 0.9, 0.31, 0.77, 0.52, 0.08]
    partials = []
    for k in range(1, 17):
        partials.append((base * k, 1.0 / (k ** 0.85), phases[k - 1]))
    # half orders: one cylinder slightly stronger than the others
    for k in (1, 3, 5, 7):
        partials.append((base * k // 2, 0.35 / k, phases[k]))
    x = [0.0] * n
    for f, a, ph in partials:
        w = s.TAU * f / SR
        p0 = s.TAU * ph
        for i in range(n):
            x[i] += a * math.sin(w * i + p0)
    rumble = s.filt_loop(s.noise(n, 23), "lowpass", 380, 0.8)
    for i in range(n):
        pulse = 0.5 + 0.5 * math.cos(s.TAU * base * i / SR)
        wobble = 1.0 + 0.12 * math.sin(s.TAU * 3 * i / SR) + 0.06 * math.sin(s.TAU * 7 * i / SR + 1.0)
        x[i] = (x[i] * 0.35 + rumble[i] * 2.2 * pulse ** 3) * wobble
    x = s.filt_loop(x, "lowpass", 900, 0.7)
    return s.soft_clip(s.normalize(x, 1.0), 1.4)


def gear():
    n = secs(0.26)
    thump = s.osc(lambda i: 110.0 - 50.0 * min(1.0, i / (0.05 * SR)), n, SR, "sine")
    x = s.mul(thump, s.env_exp(n, SR, 0.035, attack=0.001))
    scrape = s.filt(s.noise(n, 31), "bandpass", 1400, 1.5)
    x = s.add_into(x, s.mul(scrape, s.env_exp(n, SR, 0.012)), 0, 0.9)
    clack = [0.0] * n
    start = secs(0.075)
    for f, a in ((2300.0, 0.5), (3170.0, 0.35), (4480.0, 0.2)):
        m = n - start
        part = s.mul(s.osc(f, m, SR, "sine"), s.env_exp(m, SR, 0.014, attack=0.0004))
        s.add_into(clack, part, start, a)
    x = s.add_into(x, clack, 0, 1.0)
    click2 = s.mul(s.filt(s.noise(n, 32), "highpass", 2500), s.env_exp(n, SR, 0.004))
    s.add_into(x, click2[:n - start], start, 0.6)
    return s.fade_edges(x, SR, 0.0005, 0.02)


def brake():
    n = secs(0.9)
    squeal_f = lambda i: 1850.0 + 40.0 * math.sin(s.TAU * 7.0 * i / SR) + 60.0 * (i / n)
    squeal = s.osc(squeal_f, n, SR, "triangle")
    squeal = s.mul(squeal, s.env_adsr(n, SR, 0.06, 0.2, 0.6, 0.25, hold=0.45))
    hiss = s.filt(s.noise(n, 41), "bandpass", 4200, 0.9)
    hiss = s.filt(hiss, "highpass", 1800, 0.7)
    hiss_env = [0.0 if i < secs(0.38) else math.exp(-((i - secs(0.38)) / SR) / 0.16) * min(1.0, (i - secs(0.38)) / 90.0)
                for i in range(n)]
    hiss = s.mul(hiss, hiss_env)
    x = [0.35 * a + 1.3 * b for a, b in zip(squeal, hiss)]
    return s.fade_edges(x, SR, 0.003, 0.03)


def skid():
    n = secs(0.9)
    nz = s.noise(n, 51)
    band = s.filt(s.filt(nz, "bandpass", 1100, 4.0), "bandpass", 1300, 3.0)
    wobble = s.onepole_lp(s.noise(n, 52), 12, SR)
    tone = s.osc(lambda i: 760.0 + 900.0 * wobble[i], n, SR, "saw")
    tone = s.filt(tone, "bandpass", 900, 2.0)
    x = [2.2 * a + 0.25 * b for a, b in zip(band, tone)]
    x = s.mul(x, s.env_adsr(n, SR, 0.03, 0.2, 0.8, 0.2))
    return s.soft_clip(s.normalize(x, 1.0), 1.3)


def crash():
    n = secs(0.85)
    nz = s.noise(n, 61)
    # noise through a low-pass that closes as the burst dies away
    f = s.Biquad("lowpass", 7000, 0.8, SR)
    burst = []
    for i, v in enumerate(nz):
        if i % 64 == 0:
            f.set("lowpass", 700 + 6300 * math.exp(-(i / SR) / 0.12), 0.8, SR)
        burst.append(f.step(v))
    x = s.mul(burst, s.env_exp(n, SR, 0.16, attack=0.001))
    thump = s.osc(lambda i: 75.0 - 30.0 * min(1.0, i / (0.15 * SR)), n, SR, "sine")
    s.add_into(x, s.mul(thump, s.env_exp(n, SR, 0.12, attack=0.001)), 0, 1.1)
    # metal and glass bits landing
    rng_times = (0.06, 0.13, 0.19, 0.27, 0.33, 0.41, 0.52)
    partials = ((523.0, 1187.0, 1733.0), (811.0, 1960.0, 2871.0), (2630.0, 3420.0, 4710.0))
    for k, t0 in enumerate(rng_times):
        start = secs(t0)
        m = min(n - start, secs(0.12))
        hit = [0.0] * m
        for j, fr in enumerate(partials[k % 3]):
            s.add_into(hit, s.mul(s.osc(fr * (1 + 0.03 * k), m, SR, "sine"),
                                  s.env_exp(m, SR, 0.03 / (j + 1), attack=0.0005)), 0, 0.5 / (j + 1))
        chip = s.mul(s.filt(s.noise(m, 70 + k), "highpass", 3000), s.env_exp(m, SR, 0.006))
        s.add_into(hit, chip, 0, 0.6)
        s.add_into(x, hit, start, 0.55 * (1 - k * 0.1))
    x = s.soft_clip(s.normalize(x, 1.0), 1.5)
    return s.fade_edges(x, SR, 0.0005, 0.05)


def wind_loop():
    """Three seconds of wind. The band-pass centre and the loudness move with
    periods that divide the loop, and the filter runs circularly."""
    n = secs(3.0)
    nz = s.noise(n, 81)
    f = s.Biquad("bandpass", 600, 1.2, SR)

    def centre(i):
        u = i / n
        return 520 + 260 * math.sin(s.TAU * u) + 120 * math.sin(s.TAU * 3 * u + 0.8)

    def run():
        out = []
        for i, v in enumerate(nz):
            if i % 32 == 0:
                f.set("bandpass", centre(i), 1.4, SR)
            out.append(f.step(v))
        return out
    run()
    x = run()
    low = s.filt_loop(nz, "lowpass", 180, 0.7)
    for i in range(n):
        u = i / n
        amp = 0.75 + 0.2 * math.sin(s.TAU * 2 * u + 0.3) + 0.08 * math.sin(s.TAU * 5 * u)
        x[i] = (x[i] * 1.6 + low[i] * 1.2) * amp
    return x


def indicator():
    n = secs(0.05)
    x = [0.0] * n
    for f, a, d in ((2600.0, 0.6, 0.006), (1320.0, 0.5, 0.01), (420.0, 0.5, 0.008)):
        s.add_into(x, s.mul(s.osc(f, n, SR, "sine"), s.env_exp(n, SR, d, attack=0.0003)), 0, a)
    s.add_into(x, s.mul(s.filt(s.noise(n, 91), "highpass", 4000), s.env_exp(n, SR, 0.0015, attack=0.0002)), 0, 0.5)
    return s.fade_edges(x, SR, 0.0003, 0.01)


def door():
    n = secs(0.85)
    hiss = s.filt(s.filt(s.noise(n, 101), "bandpass", 3200, 0.8), "highpass", 1200)
    env = []
    for i in range(n):
        t = i / SR
        if t < 0.06:
            e = t / 0.06
        elif t < 0.55:
            e = math.exp(-(t - 0.06) / 0.25)
        else:
            e = math.exp(-(0.49) / 0.25) * math.exp(-(t - 0.55) / 0.03)
        env.append(e)
    x = s.mul(hiss, env)
    x = [v * 1.4 for v in x]
    # the leaves slide on their rails, then close with a clunk
    slide = s.filt(s.noise(n, 102), "bandpass", 420, 2.0)
    slide_env = [0.25 * math.sin(math.pi * min(1.0, max(0.0, (i / SR - 0.1) / 0.48))) for i in range(n)]
    s.add_into(x, s.mul(slide, slide_env), 0, 1.0)
    start = secs(0.6)
    m = n - start
    thud = s.mul(s.osc(lambda i: 140.0 - 70.0 * min(1.0, i / (0.04 * SR)), m, SR, "sine"),
                 s.env_exp(m, SR, 0.05, attack=0.0008))
    s.add_into(x, thud, start, 1.0)
    knock = s.mul(s.filt(s.noise(m, 103), "bandpass", 900, 1.2), s.env_exp(m, SR, 0.015, attack=0.0004))
    s.add_into(x, knock, start, 0.8)
    return s.fade_edges(x, SR, 0.002, 0.03)


def coin():
    n = secs(0.36)
    split = secs(0.07)
    f = lambda i: 987.77 if i < split else 1318.51
    x = s.osc(f, n, SR, "square", 0.25)
    env = [1.0 if i < split else math.exp(-((i - split) / SR) / 0.09) for i in range(n)]
    x = s.mul(x, env)
    x = s.onepole_lp(x, 6000, SR)
    return s.fade_edges(x, SR, 0.001, 0.02)


def star():
    n = secs(0.75)
    x = [0.0] * n
    notes = (1046.5, 1318.5, 1568.0, 2093.0)
    for k, fr in enumerate(notes):
        start = secs(0.065 * k)
        m = n - start
        tone = s.osc(fr, m, SR, "triangle")
        shimmer = s.osc(fr * 2.003, m, SR, "sine")
        part = [0.7 * a + 0.25 * b for a, b in zip(tone, shimmer)]
        part = s.mul(part, s.env_exp(m, SR, 0.12 if k < 3 else 0.28, attack=0.002))
        s.add_into(x, part, start, 0.8)
    # a little sparkle of high blips on top
    for k, t0 in enumerate((0.26, 0.33, 0.41, 0.5)):
        start = secs(t0)
        m = min(n - start, secs(0.06))
        blip = s.mul(s.osc(3136.0 + 400 * k, m, SR, "sine"), s.env_exp(m, SR, 0.015))
        s.add_into(x, blip, start, 0.25)
    # short echo
    d = secs(0.11)
    y = list(x)
    for i in range(d, n):
        y[i] += 0.3 * y[i - d]
    return s.fade_edges(y, SR, 0.001, 0.05)


EFFECTS = {
    "click": click,
    "horn": horn,
    "engine_loop": engine_loop,
    "gear": gear,
    "brake": brake,
    "skid": skid,
    "crash": crash,
    "wind_loop": wind_loop,
    "indicator": indicator,
    "door": door,
    "coin": coin,
    "star": star,
}


# -- music ------------------------------------------------------------------------
NOTE_PC = {"C": 0, "C#": 1, "D": 2, "D#": 3, "E": 4, "F": 5, "F#": 6, "G": 7, "G#": 8,
           "A": 9, "A#": 10, "B": 11}
QUALITY = {"maj": (0, 4, 7), "min": (0, 3, 7)}


def midi(name):
    return NOTE_PC[name[:-1]] + 12 * (int(name[-1]) + 1)


def hz(m):
    return 440.0 * 2.0 ** ((m - 69) / 12.0)


def parse_line(bars):
    """Tracker-style line: one token per sixteenth, 16 per bar. A note name
    starts a note, '-' holds it, '.' is silence. Gives (step, length, midi)."""
    tokens = []
    for bar in bars:
        t = bar.split()
        if len(t) != 16:
            raise ValueError("bar needs 16 steps: %r" % bar)
        tokens += t
    events = []
    cur = None
    for i, tok in enumerate(tokens):
        if tok == "-":
            if cur is not None:
                cur[1] += 1
            continue
        if cur is not None:
            events.append(tuple(cur))
            cur = None
        if tok != ".":
            cur = [i, 1, midi(tok)]
    if cur is not None:
        events.append(tuple(cur))
    return events, len(tokens)


def pattern_events(chords, pattern, octave):
    """Bass line from a per-bar pattern: R root, O root an octave up, F fifth,
    T third, '-' hold, '.' rest."""
    events = []
    for b, (root, quality) in enumerate(chords):
        base = NOTE_PC[root] + 12 * (octave + 1)
        third, fifth = QUALITY[quality][1], QUALITY[quality][2]
        cur = None
        for i, tok in enumerate(pattern.split()):
            step = b * 16 + i
            if tok == "-":
                if cur is not None:
                    cur[1] += 1
                continue
            if cur is not None:
                events.append(tuple(cur))
                cur = None
            if tok != ".":
                off = {"R": 0, "O": 12, "F": fifth, "T": third}[tok]
                cur = [step, 1, base + off]
        if cur is not None:
            events.append(tuple(cur))
    return events


def arp_events(chords, octave, order, every=1):
    events = []
    for b, (root, quality) in enumerate(chords):
        base = NOTE_PC[root] + 12 * (octave + 1)
        tones = [base + q for q in QUALITY[quality]] + [base + 12]
        for i in range(0, 16, every):
            events.append((b * 16 + i, every, tones[order[(i // every) % len(order)]]))
    return events


def voice(kind, f, n, sr):
    if kind == "lead":
        vib = lambda i: f * (1 + 0.004 * math.sin(s.TAU * 5.5 * i / sr) * min(1.0, i / (0.15 * sr)))
        x = s.osc(vib, n, sr, "square", 0.25)
        return s.onepole_lp(x, 3200, sr)
    if kind == "lead_half":
        x = s.osc(f, n, sr, "square", 0.5)
        return s.onepole_lp(x, 2600, sr)
    if kind == "bell":
        a = s.osc(f, n, sr, "sine")
        b = s.osc(f * 2.0, n, sr, "sine")
        c = s.osc(f * 3.01, n, sr, "sine")
        return [p + 0.35 * q * math.exp(-i / (0.15 * sr)) + 0.15 * r * math.exp(-i / (0.05 * sr))
                for i, (p, q, r) in enumerate(zip(a, b, c))]
    if kind == "bass":
        t = s.osc(f, n, sr, "triangle")
        q = s.osc(f, n, sr, "square", 0.5)
        return s.onepole_lp([0.8 * a + 0.25 * b for a, b in zip(t, q)], 900, sr)
    if kind == "arp":
        return s.onepole_lp(s.osc(f, n, sr, "square", 0.125), 2400, sr)
    raise ValueError(kind)


def render_notes(buf, events, step, kind, gain, sr, release=0.03, decay=None, sustain=0.7, gate=1.0):
    for start, length, m in events:
        dur = length * step * gate
        rel = int(release * sr)
        n = int(dur) + rel
        x = voice(kind, hz(m), n, sr)
        if decay is None:
            env = s.env_adsr(n, sr, 0.004, 0.08, sustain, release, hold=dur / sr)
        else:
            env = s.env_exp(n, sr, decay, attack=0.003)
            fade = int(dur)
            for i in range(fade, n):
                env[i] *= max(0.0, 1.0 - (i - fade) / max(1, rel))
        s.add_into(buf, s.mul(x, env), start * step, gain, wrap=True)


def drum_kit(sr):
    def kick():
        n = int(0.16 * sr)
        x = s.osc(lambda i: 50.0 + 90.0 * math.exp(-i / (0.025 * sr)), n, sr, "sine")
        return s.mul(x, s.env_exp(n, sr, 0.06, attack=0.001))

    def snare():
        n = int(0.14 * sr)
        nz = s.filt(s.noise(n, 201), "highpass", 1200, 0.7, sr)
        tone = s.osc(190.0, n, sr, "triangle")
        return [0.8 * a * math.exp(-i / (0.045 * sr)) + 0.5 * b * math.exp(-i / (0.03 * sr))
                for i, (a, b) in enumerate(zip(nz, tone))]

    def hat():
        n = int(0.04 * sr)
        nz = s.filt(s.noise(n, 202), "highpass", 3500, 0.7, sr)
        return s.mul(nz, s.env_exp(n, sr, 0.01, attack=0.0005))
    return {"k": kick(), "s": snare(), "h": hat()}


def render_drums(buf, patterns, bars, step, sr, gains):
    kit = drum_kit(sr)
    for name, pat in patterns.items():
        cells = pat.split()
        assert len(cells) == 16, name
        for b in range(bars):
            for i, c in enumerate(cells):
                if c == "x":
                    s.add_into(buf, kit[name], (b * 16 + i) * step, gains[name], wrap=True)
                elif c == "o":
                    s.add_into(buf, kit[name], (b * 16 + i) * step, gains[name] * 0.45, wrap=True)


# Each tune: tempo (samples per sixteenth at 11025 Hz), chords (one per bar),
# melody, bass pattern, arpeggio and drums.
TUNES = {
    # Main menu: bright C major, about 120 beats a minute, 8 bars = 16 s.
    "music_menu": dict(
        step=1378,
        chords=[("C", "maj"), ("G", "maj"), ("A", "min"), ("F", "maj"),
                ("C", "maj"), ("G", "maj"), ("F", "maj"), ("G", "maj")],
        melody=["E5 . G5 . C6 - - B5 A5 - G5 - E5 - - .",
                "D5 . G5 . B5 - - A5 G5 - D5 - B4 - - .",
                "C5 . E5 . A5 - - G5 E5 - C5 - A4 - - .",
                "A4 - C5 - F5 - E5 - D5 - C5 - A4 - - .",
                "G5 - E5 - C5 - E5 G5 C6 - - - B5 - A5 -",
                "G5 - - D5 G5 - B5 - D6 - - - B5 - G5 -",
                "A5 - - F5 A5 - C6 - A5 - G5 - F5 - E5 -",
                "D5 - - - G5 - - - B4 - C5 - D5 - - ."],
        lead="lead", lead_gain=0.30,
        bass="R - - . R - O . R - - . F - O .", bass_gain=0.42,
        arp=dict(octave=4, order=(0, 1, 2, 3, 2, 1), every=1, gain=0.07),
        drums={"k": "x . . . . . . . x . x . . . . .",
               "s": ". . . . x . . . . . . . x . . .",
               "h": "x . o . x . o . x . o . x . o o"},
        drum_gain={"k": 0.55, "s": 0.3, "h": 0.12},
        echo=(3, 0.28)),
    # Loading screens: calm A minor bells, 4 bars = 8 s.
    "music_loading": dict(
        step=1378,
        chords=[("A", "min"), ("F", "maj"), ("C", "maj"), ("G", "maj")],
        melody=["A4 - - - C5 - E5 - - - D5 - C5 - - -",
                "A4 - - - C5 - F5 - - - E5 - C5 - - -",
                "G4 - - - C5 - E5 - - - G5 - E5 - - -",
                "D5 - - - B4 - G4 - - - B4 - D5 - - -"],
        lead="bell", lead_gain=0.34, lead_decay=0.35,
        bass="R - - - - - - - F - - - - - - -", bass_gain=0.38,
        arp=dict(octave=4, order=(0, 2, 3, 2), every=2, gain=0.08),
        drums={"h": ". . x . . . x . . . x . . . x ."},
        drum_gain={"h": 0.08},
        echo=(3, 0.35)),
    # In a level: driving D major, about 140 beats a minute, 8 bars.
    "music_level": dict(
        step=1181,
        chords=[("D", "maj"), ("A", "maj"), ("B", "min"), ("G", "maj"),
                ("D", "maj"), ("A", "maj"), ("G", "maj"), ("A", "maj")],
        melody=["F#5 - A5 - D6 - A5 - F#5 - A5 - B5 - A5 -",
                "E5 - A5 - C#6 - A5 - E5 - A5 - C#6 - B5 -",
                "D5 - F#5 - B5 - F#5 - D5 - F#5 - A5 - F#5 -",
                "G5 - - - B5 - - - A5 - G5 - F#5 - E5 -",
                "A5 - - F#5 A5 - D6 - - - C#6 - B5 - A5 -",
                "E6 - - C#6 A5 - E5 - - - F#5 - G5 - A5 -",
                "B5 - - G5 B5 - D6 - E6 - D6 - B5 - G5 -",
                "A5 - - - - - E5 - F#5 - G5 - A5 - C#6 -"],
        lead="lead_half", lead_gain=0.24, lead_gate=0.85,
        bass="R . O . R . O . R . O . F . O .", bass_gain=0.44,
        arp=dict(octave=5, order=(0, 1, 2, 1), every=2, gain=0.05),
        drums={"k": "x . . . x . . . x . . . x . x .",
               "s": ". . . . x . . . . . . . x . . o",
               "h": "o . x . o . x . o . x . o . x x"},
        drum_gain={"k": 0.6, "s": 0.34, "h": 0.12},
        echo=(2, 0.2)),
    # Result screens: a short cheerful F major fanfare, 100 beats a minute.
    "music_result": dict(
        step=1654,
        chords=[("F", "maj"), ("A#", "maj"), ("C", "maj"), ("F", "maj")],
        melody=["C5 - F5 - A5 - C6 - - - A5 - C6 - - -",
                "D6 - - - C6 - A#5 - A5 - G5 - F5 - - -",
                "E5 - G5 - C6 - - - A#5 - A5 - G5 - - -",
                "A5 - - - G5 - - - F5 - - - - - . ."],
        lead="lead", lead_gain=0.3,
        bass="R - . R O - . R F - . F O - R .", bass_gain=0.4,
        arp=dict(octave=4, order=(0, 1, 2, 3), every=1, gain=0.06),
        drums={"k": "x . . . x . . . x . . . x . . .",
               "s": ". . . . x . . . . . . . x . x .",
               "h": "x . x . x . x . x . x . x . x ."},
        drum_gain={"k": 0.5, "s": 0.26, "h": 0.1},
        echo=(3, 0.25)),
}


def render_tune(tune, sr=MUSIC_SR):
    step = tune["step"]
    melody, steps = parse_line(tune["melody"])
    bars = len(tune["chords"])
    assert steps == bars * 16
    n = steps * step
    lead = [0.0] * n
    render_notes(lead, melody, step, tune["lead"], tune["lead_gain"], sr,
                 decay=tune.get("lead_decay"), gate=tune.get("lead_gate", 1.0), release=0.05)
    delay, fb = tune["echo"]
    lead = s.circular_echo(lead, delay * step, fb, taps=3)
    buf = lead
    bass = pattern_events(tune["chords"], tune["bass"], 2)
    render_notes(buf, bass, step, "bass", tune["bass_gain"], sr, release=0.02, sustain=0.8, gate=0.9)
    arp = tune["arp"]
    render_notes(buf, arp_events(tune["chords"], arp["octave"], arp["order"], arp["every"]), step, "arp",
                 arp["gain"], sr, decay=0.06 * arp["every"], release=0.01, gate=0.9)
    render_drums(buf, tune["drums"], bars, step, sr, tune["drum_gain"])
    return buf


# -- output -------------------------------------------------------------------------
def seam_ok(x):
    """True when the step from the last sample to the first looks like any
    other step of the loop: its second difference stays below the 99th
    percentile of those inside the loop."""
    n = len(x)
    d2 = sorted(abs(x[i + 1] - 2 * x[i] + x[i - 1]) for i in range(1, n - 1))
    limit = d2[int(len(d2) * 0.99)]
    seam = max(abs(x[0] - 2 * x[-1] + x[-2]), abs(x[1] - 2 * x[0] + x[-1]))
    return seam <= limit


def finish_effect(name, x):
    if name.endswith("_loop"):
        x = s.filt_loop(x, "highpass", 20, 0.707, SR)
    else:
        x = s.fade_edges(s.filt(x, "highpass", 30, 0.707, SR), SR, 0.0005, 0.005)
    return s.normalize(x, SFX_PEAK)


def generate(out_dir, log=print):
    os.makedirs(out_dir, exist_ok=True)
    for name in sorted(os.listdir(out_dir)):
        if name.endswith(".wav"):
            os.remove(os.path.join(out_dir, name))
    total = 0
    for name in sorted(EFFECTS):
        x = finish_effect(name, EFFECTS[name]())
        if name.endswith("_loop") and not seam_ok(x):
            raise RuntimeError("%s does not loop cleanly" % name)
        total += s.write_wav(os.path.join(out_dir, name + ".wav"), x, SR)
    for name in sorted(TUNES):
        x = s.filt_loop(render_tune(TUNES[name]), "highpass", 25, 0.707, MUSIC_SR)
        x = s.normalize(x, MUSIC_PEAK)
        if not seam_ok(x):
            raise RuntimeError("%s does not loop cleanly" % name)
        total += s.write_wav(os.path.join(out_dir, name + ".wav"), x, MUSIC_SR)
    log("audio: %d sounds, %d bytes" % (len(EFFECTS) + len(TUNES), total))
    return total
