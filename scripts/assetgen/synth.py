"""Small sound synthesis toolkit: oscillators, noise, filters, envelopes and
a 16-bit mono WAV writer. Signals are plain lists of floats in [-1, 1]."""

import math
import random
import struct
import wave

TAU = 2.0 * math.pi


# -- output ---------------------------------------------------------------------
def normalize(x, peak=0.9):
    m = max(abs(s) for s in x) or 1.0
    k = peak / m
    return [s * k for s in x]


def write_wav(path, samples, rate):
    frames = struct.pack("<%dh" % len(samples),
                         *[max(-32767, min(32767, int(round(s * 32767.0)))) for s in samples])
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(frames)
    return 44 + len(frames)


# -- sources --------------------------------------------------------------------
def silence(n):
    return [0.0] * n


def noise(n, seed):
    rng = random.Random(seed)
    return [rng.uniform(-1.0, 1.0) for _ in range(n)]


def _blep(t, dt):
    if t < dt:
        t /= dt
        return t + t - t * t - 1.0
    if t > 1.0 - dt:
        t = (t - 1.0) / dt
        return t * t + t + t + 1.0
    return 0.0


def osc(freq, n, rate, shape="sine", duty=0.5, phase=0.0):
    """Oscillator; `freq` is a number or a function of the sample index.
    Square and saw are band-limited with polyBLEP."""
    out = [0.0] * n
    ph = phase
    fixed = not callable(freq)
    for i in range(n):
        f = freq if fixed else freq(i)
        dt = f / rate
        if shape == "sine":
            s = math.sin(TAU * ph)
        elif shape == "square":
            s = (1.0 if ph < duty else -1.0) + _blep(ph, dt) - _blep((ph - duty) % 1.0, dt)
        elif shape == "saw":
            s = 2.0 * ph - 1.0 - _blep(ph, dt)
        elif shape == "triangle":
            s = 4.0 * ph - 1.0 if ph < 0.5 else 3.0 - 4.0 * ph
        else:
            raise ValueError(shape)
        out[i] = s
        ph += dt
        ph -= math.floor(ph)
    return out


# -- filters --------------------------------------------------------------------
class Biquad:
    """RBJ cookbook biquad (direct form I)."""

    def __init__(self, kind, freq, q, rate):
        self.x1 = self.x2 = self.y1 = self.y2 = 0.0
        self.set(kind, freq, q, rate)

    def set(self, kind, freq, q, rate):
        w0 = TAU * min(freq, rate * 0.49) / rate
        cw, sw = math.cos(w0), math.sin(w0)
        alpha = sw / (2.0 * q)
        if kind == "lowpass":
            b0, b1, b2 = (1 - cw) / 2, 1 - cw, (1 - cw) / 2
        elif kind == "highpass":
            b0, b1, b2 = (1 + cw) / 2, -(1 + cw), (1 + cw) / 2
        elif kind == "bandpass":
            b0, b1, b2 = alpha, 0.0, -alpha
        else:
            raise ValueError(kind)
        a0, a1, a2 = 1 + alpha, -2 * cw, 1 - alpha
        self.b0, self.b1, self.b2 = b0 / a0, b1 / a0, b2 / a0
        self.a1, self.a2 = a1 / a0, a2 / a0

    def step(self, x):
        y = self.b0 * x + self.b1 * self.x1 + self.b2 * self.x2 - self.a1 * self.y1 - self.a2 * self.y2
        self.x2, self.x1 = self.x1, x
        self.y2, self.y1 = self.y1, y
        return y

    def run(self, xs):
        return [self.step(x) for x in xs]


def filt(xs, kind, freq, q=0.707, rate=22050):
    return Biquad(kind, freq, q, rate).run(xs)


def filt_loop(xs, kind, freq, q=0.707, rate=22050):
    """Filters a loop so that it stays seamless: the filter first runs over
    the whole loop once to settle, then again for the output, so the state at
    the start of the output is the state at its end."""
    f = Biquad(kind, freq, q, rate)
    f.run(xs)
    return f.run(xs)


def onepole_lp(xs, freq, rate):
    a = math.exp(-TAU * freq / rate)
    y = 0.0
    out = []
    for x in xs:
        y = x + (y - x) * a
        out.append(y)
    return out


# -- envelopes and helpers -------------------------------------------------------
def env_adsr(n, rate, attack, decay, sustain, release, hold=None):
    """Attack-decay-sustain-release over n samples; the release starts at
    `hold` seconds (default: so that it ends with the buffer)."""
    a = max(1, int(attack * rate))
    d = max(1, int(decay * rate))
    r = max(1, int(release * rate))
    rel_start = n - r if hold is None else min(n, int(hold * rate))
    out = [0.0] * n
    level = 0.0
    for i in range(n):
        if i < a:
            level = i / a
        elif i < a + d:
            level = 1.0 - (1.0 - sustain) * (i - a) / d
        else:
            level = sustain
        if i >= rel_start:
            k = 1.0 - (i - rel_start) / r
            level *= max(0.0, k)
        out[i] = level
    return out


def env_exp(n, rate, decay, attack=0.002):
    a = max(1, int(attack * rate))
    return [(i / a if i < a else 1.0) * math.exp(-(i / rate) / decay) for i in range(n)]


def mul(a, b):
    return [x * y for x, y in zip(a, b)]


def add_into(dst, src, offset=0, gain=1.0, wrap=False):
    n = len(dst)
    for i, s in enumerate(src):
        j = offset + i
        if wrap:
            j %= n
        elif j >= n:
            break
        dst[j] += s * gain
    return dst


def fade_edges(x, rate, fade_in=0.002, fade_out=0.01):
    n = len(x)
    fi = max(1, int(fade_in * rate))
    fo = max(1, int(fade_out * rate))
    for i in range(min(fi, n)):
        x[i] *= i / fi
    for i in range(min(fo, n)):
        x[n - 1 - i] *= i / fo
    return x


def soft_clip(x, drive=1.0):
    return [math.tanh(s * drive) for s in x]


def circular_echo(x, delay, feedback, taps=4):
    """Adds delayed copies that wrap around the end of a loop."""
    n = len(x)
    out = list(x)
    g = 1.0
    for k in range(1, taps + 1):
        g *= feedback
        d = (delay * k) % n
        src = x[-d:] + x[:-d] if d else x
        for i in range(n):
            out[i] += src[i] * g
    return out
