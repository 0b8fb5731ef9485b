"""Small synthesis toolkit: every sound is a list of floats in [-1, 1] built from these pieces.

Pure standard library on purpose, so the generator runs on a bare Debian python3.
"""

import math
import random

TAU = 2.0 * math.pi


def silence(n):
    return [0.0] * n


def mix_into(dest, src, offset=0, gain=1.0):
    """Adds src into dest starting at offset, dropping whatever runs past dest's end."""
    for i, v in enumerate(src):
        j = offset + i
        if j >= len(dest):
            break
        if j >= 0:
            dest[j] += gain * v
    return dest


def oscillator(freq_of_t, n, rate, shape="sine", phase=0.0):
    """A tone whose frequency follows freq_of_t(t); the phase is integrated so glides are smooth."""
    out = []
    for i in range(n):
        t = i / rate
        phase += TAU * freq_of_t(t) / rate
        p = phase % TAU
        if shape == "sine":
            out.append(math.sin(p))
        elif shape == "triangle":
            x = p / TAU
            out.append(4.0 * abs(x - 0.5) - 1.0)
        elif shape == "square":
            # Softened square: rich but without the harshest aliasing.
            out.append(math.tanh(4.0 * math.sin(p)))
        elif shape == "saw":
            # Band-limited enough for these rates: a sum of the first harmonics.
            out.append(sum(math.sin(k * p) / k for k in range(1, 7)) * 0.6)
        else:
            raise ValueError(shape)
    return out


def envelope(n, rate, attack, decay_rate=0.0, release=0.0):
    """Linear attack, exponential decay (per second), linear release at the very end."""
    out = []
    a = max(1, int(attack * rate))
    r = int(release * rate)
    for i in range(n):
        t = i / rate
        g = min(1.0, i / a)
        g *= math.exp(-decay_rate * t)
        if r and i > n - r:
            g *= (n - i) / r
        out.append(g)
    return out


def apply(signal, env):
    return [s * e for s, e in zip(signal, env)]


def noise(n, seed):
    rnd = random.Random(seed)
    return [rnd.uniform(-1.0, 1.0) for _ in range(n)]


class Resonator:
    """Two-pole band-pass resonator whose centre frequency may change each sample (formants)."""

    def __init__(self, rate):
        self.rate = rate
        self.y1 = 0.0
        self.y2 = 0.0

    def step(self, x, freq, bandwidth):
        r = math.exp(-math.pi * bandwidth / self.rate)
        c = 2.0 * r * math.cos(TAU * freq / self.rate)
        y = (1.0 - r) * x + c * self.y1 - r * r * self.y2
        self.y2, self.y1 = self.y1, y
        return y


def formant_voice(n, rate, f0_of_t, formants_of_t, amp_of_t, breath=0.0, seed=1, jitter=0.0):
    """A voiced sound: a pulse-rich source through time-varying formant resonators.

    formants_of_t(t) gives [(freq, bandwidth, gain), ...]; this is how the meow, the bark and the
    giggle get their vowel colour.
    """
    rnd = random.Random(seed)
    res = None
    out = []
    phase = 0.0
    wobble = 0.0
    for i in range(n):
        t = i / rate
        wobble = 0.995 * wobble + jitter * rnd.uniform(-1.0, 1.0)
        phase += TAU * f0_of_t(t) * (1.0 + wobble) / rate
        p = phase % TAU
        # A band-limited sawtooth (harmonics up to just below half the rate, so nothing folds
        # back as a whistle), plus optional breath noise.
        f0 = max(20.0, f0_of_t(t))
        top = max(1, int(0.45 * rate / f0))
        src = sum(math.sin(k * p) / k for k in range(1, top + 1)) * 0.5
        src += breath * rnd.uniform(-1.0, 1.0)
        fs = formants_of_t(t)
        if res is None:
            res = [Resonator(rate) for _ in fs]
        y = 0.0
        for rz, (f, bw, g) in zip(res, fs):
            y += g * rz.step(src, f, bw)
        out.append(y * amp_of_t(t))
    return out


def normalize(signal, peak=0.9):
    m = max(1e-9, max(abs(v) for v in signal))
    return [v * peak / m for v in signal]


def fade_edges(signal, rate, fade_in=0.002, fade_out=0.01):
    """Short fades so that no sound starts or stops with a click."""
    n = len(signal)
    a = max(1, int(fade_in * rate))
    b = max(1, int(fade_out * rate))
    out = list(signal)
    for i in range(min(a, n)):
        out[i] *= i / a
    for i in range(min(b, n)):
        out[n - 1 - i] *= i / b
    return out


def lerp_points(points):
    """A function of t through (t, value) points, linear between them, flat outside."""

    def f(t):
        if t <= points[0][0]:
            return points[0][1]
        for (t0, v0), (t1, v1) in zip(points, points[1:]):
            if t <= t1:
                return v0 + (v1 - v0) * (t - t0) / (t1 - t0)
        return points[-1][1]

    return f
