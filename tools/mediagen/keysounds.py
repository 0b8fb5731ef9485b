"""The fourteen key sounds: short, bright and each one different, at 22 050 Hz.

Every function returns exactly `n` float samples; the table at the end fixes each sound's length.
"""

import math

from . import synth as s

RATE = 22050


def _note(freq, n, partials, rate=RATE):
    """A struck tone: (ratio, gain, decay per second) partials, summed."""
    out = [0.0] * n
    for ratio, gain, decay in partials:
        f = freq * ratio
        if f >= 0.45 * rate:
            continue
        w = s.TAU * f / rate
        k = math.exp(-decay / rate)
        g = gain
        for i in range(n):
            out[i] += g * math.sin(w * i)
            g *= k
    return out


def xylophone_run(n):
    # Ascending pentatonic run on wooden bars; bar modes sit near 1 : 3.93 : 9.5.
    notes = [523.25, 587.33, 659.26, 783.99, 880.0, 1046.5, 1174.7, 1318.5, 1568.0]
    bar = [(1.0, 1.0, 5.0), (3.932, 0.35, 18.0), (9.538, 0.12, 40.0)]
    out = s.silence(n)
    step = int(0.135 * RATE)
    for k, f in enumerate(notes):
        last = k == len(notes) - 1
        length = n - k * step if last else int(0.9 * RATE)
        tone = _note(f, length, bar if not last else [(1.0, 1.0, 2.6), (3.932, 0.35, 12.0)])
        s.mix_into(out, s.fade_edges(tone, RATE, 0.001, 0.02), k * step, 0.5)
    return out


def boing(n):
    # A spring: the pitch wobbles fast around a rising centre and the wobble dies away.
    f = lambda t: (140.0 + 160.0 * t) * (1.0 + 0.45 * math.exp(-3.5 * t) * math.sin(s.TAU * 11.0 * t))
    tone = s.oscillator(f, n, RATE, "saw")
    return s.apply(tone, s.envelope(n, RATE, 0.004, 2.2, 0.08))


def slide_whistle(n):
    # Up the slide whistle: a breathy sine gliding from 500 to 1700 Hz with a little vibrato.
    dur = n / RATE
    f = lambda t: 500.0 * (1700.0 / 500.0) ** min(1.0, t / (0.85 * dur)) * (
        1.0 + 0.015 * math.sin(s.TAU * 6.0 * t))
    tone = s.oscillator(f, n, RATE, "sine")
    tone2 = s.oscillator(lambda t: 2.0 * f(t), n, RATE, "sine")
    breath = s.noise(n, 3)
    mixed = [a + 0.15 * b + 0.012 * c for a, b, c in zip(tone, tone2, breath)]
    return s.apply(mixed, s.envelope(n, RATE, 0.04, 0.0, 0.12))


def chimes(n):
    # Three strikes of tubular bells, high to low to high (G, E, C), ringing together.
    bell = [(0.5, 0.25, 2.0), (1.0, 1.0, 2.5), (1.183, 0.5, 3.5), (1.506, 0.4, 4.5),
            (2.0, 0.35, 5.0), (2.514, 0.2, 7.0), (2.662, 0.2, 8.0), (3.011, 0.12, 10.0)]
    out = s.silence(n)
    for k, f in enumerate([1567.98, 1318.51, 2093.0]):
        start = int(k * 0.28 * RATE)
        tone = _note(f / 2.0, n - start, bell)
        s.mix_into(out, s.fade_edges(tone, RATE, 0.001, 0.15), start, 0.4)
    return out


def bubble_pop(n):
    # A bubble: a sine whose pitch shoots up as it fades, then a tiny second bubble.
    out = s.silence(n)
    for start, f0, length in [(0, 380.0, int(0.2 * RATE)), (int(0.16 * RATE), 620.0,
                                                              n - int(0.16 * RATE))]:
        f = lambda t, f0=f0: f0 * math.exp(7.0 * t)
        tone = s.oscillator(f, length, RATE, "sine")
        env = s.envelope(length, RATE, 0.003, 14.0, 0.02)
        s.mix_into(out, s.apply(tone, env), start, 0.8 if start == 0 else 0.5)
    return out


def woodblock(n):
    # A single bright knock: two short wooden modes and a click of noise.
    tone = _note(1900.0, n, [(1.0, 1.0, 70.0), (1.37, 0.5, 90.0), (2.6, 0.3, 120.0)])
    click = s.noise(n, 6)
    for i in range(n):
        tone[i] += click[i] * 0.6 * math.exp(-900.0 * i / RATE)
    return s.fade_edges(tone, RATE, 0.0005, 0.004)


def tom_drum(n):
    # A tom: the skin's pitch drops from 170 to 85 Hz; a burst of noise is the stick.
    f = lambda t: 85.0 + 85.0 * math.exp(-18.0 * t)
    tone = s.apply(s.oscillator(f, n, RATE, "sine"), s.envelope(n, RATE, 0.002, 9.0, 0.03))
    hit = s.noise(n, 7)
    lp = 0.0
    for i in range(n):
        lp = 0.7 * lp + 0.3 * hit[i]
        tone[i] = math.tanh(1.8 * (tone[i] + 0.5 * lp * math.exp(-60.0 * i / RATE)))
    return tone


def giggle(n):
    # "Hee-hee-hee...": breathy /i/ syllables, each falling in pitch, the run sinking and slowing.
    out = s.silence(n)
    starts = [0.0, 0.16, 0.31, 0.46, 0.61, 0.77, 0.95, 1.16, 1.42, 1.72, 2.06]
    for k, t0 in enumerate(starts):
        length = int((0.13 + 0.012 * k) * RATE)
        top = 620.0 - 26.0 * k
        f0 = lambda t, top=top, d=length / RATE: top * (1.0 - 0.22 * t / d)
        form = lambda t: [(320.0, 90.0, 1.0), (2500.0, 160.0, 1.4), (3300.0, 220.0, 0.8)]
        d = length / RATE
        amp = lambda t, d=d: math.sin(math.pi * min(1.0, t / d)) ** 1.5
        syl = s.formant_voice(length, RATE, f0, form, amp, breath=0.2, seed=20 + k,
                              jitter=0.0008)
        s.mix_into(out, syl, int(t0 * RATE), 1.0 - 0.05 * k)
    return out


def drop_bloop(n):
    # A falling "bloop", like a ball rolling off a table.
    f = lambda t: 300.0 + 1100.0 * math.exp(-14.0 * t)
    tone = s.oscillator(f, n, RATE, "triangle")
    return s.apply(tone, s.envelope(n, RATE, 0.003, 6.0, 0.03))


def pluck(n):
    # A plucked string (Karplus-Strong) at G4 with a touch of brightness left in.
    period = int(RATE / 392.0)
    buf = s.noise(period, 10)
    out = []
    for i in range(n):
        v = buf[i % period]
        nxt = buf[(i + 1) % period]
        buf[i % period] = 0.996 * (0.6 * v + 0.4 * nxt)
        out.append(v)
    return s.fade_edges(out, RATE, 0.0005, 0.03)


def squeak(n):
    # A rubber-duck squeak: a buzzy tone that jumps up and settles, loudest in the first squeeze.
    # That accent also lifts the peaks over the near-square body, so the squeak at the common
    # level still peaks above a quarter of full scale.
    f = s.lerp_points([(0.0, 1100.0), (0.03, 1550.0), (0.17, 1350.0)])
    tone = s.oscillator(lambda t: f(t) * (1.0 + 0.03 * math.sin(s.TAU * 40.0 * t)), n, RATE,
                        "square")
    accent = [1.0 + 0.5 * math.exp(-i / (0.025 * RATE)) for i in range(n)]
    return s.apply(s.apply(tone, accent), s.envelope(n, RATE, 0.008, 3.0, 0.04))


def cuckoo(n):
    # "Cu-ckoo": a soft whistle of two notes, a major third apart, the second one longer.
    out = s.silence(n)
    for start, f, length in [(0.0, 783.99, 0.3), (0.36, 622.25, n / RATE - 0.36)]:
        m = int(length * RATE)
        tone = s.oscillator(lambda t, f=f: f * (1.0 + 0.004 * math.sin(s.TAU * 5.0 * t)), m,
                            RATE, "sine")
        tone2 = s.oscillator(lambda t, f=f: 2.0 * f, m, RATE, "sine")
        mixed = [a + 0.2 * b for a, b in zip(tone, tone2)]
        s.mix_into(out, s.apply(mixed, s.envelope(m, RATE, 0.025, 1.5, 0.07)), int(start * RATE))
    return out


def toy_horn(n):
    # A squeeze-bulb toy horn: two reedy tones slightly apart through a nasal formant.
    f = s.lerp_points([(0.0, 300.0), (0.04, 340.0), (0.23, 330.0)])
    a = s.oscillator(f, n, RATE, "saw")
    b = s.oscillator(lambda t: 1.26 * f(t), n, RATE, "saw")
    res = s.Resonator(RATE)
    out = [res.step(x + 0.7 * y, 900.0, 300.0) * 4.0 + 0.3 * (x + 0.7 * y) for x, y in zip(a, b)]
    return s.apply(out, s.envelope(n, RATE, 0.01, 1.0, 0.05))


def music_box_tada(n):
    # A music box "ta-da": C, E, G picked quickly, then a high C left to ring.
    tine = [(1.0, 1.0, 4.5), (4.0, 0.25, 25.0), (6.2, 0.08, 40.0)]
    out = s.silence(n)
    for k, f in enumerate([1046.5, 1318.5, 1568.0, 2093.0]):
        start = int(k * 0.075 * RATE)
        tone = _note(f, n - start, tine)
        s.mix_into(out, s.fade_edges(tone, RATE, 0.0005, 0.08), start, 0.4 if k < 3 else 0.6)
    return out


# Resource name, what it is, the exact sample count each one must have.
KEY_SOUNDS = [
    ("IDR_WAVE1", "xylophone run up the pentatonic scale", xylophone_run, 49844),
    ("IDR_WAVE2", "boing of a spring", boing, 24924),
    ("IDR_WAVE3", "slide whistle going up", slide_whistle, 19700),
    ("IDR_WAVE4", "three tubular-bell chimes", chimes, 41563),
    ("IDR_WAVE5", "two bubble pops", bubble_pop, 6971),
    ("IDR_WAVE6", "woodblock knock", woodblock, 1240),
    ("IDR_WAVE7", "tom drum hit", tom_drum, 7461),
    ("IDR_WAVE8", "giggle: hee-hee-hee", giggle, 53060),
    ("IDR_WAVE9", "falling bloop", drop_bloop, 5114),
    ("IDR_WAVE10", "plucked string", pluck, 7413),
    ("IDR_WAVE11", "rubber-duck squeak", squeak, 3704),
    ("IDR_WAVE12", "cuckoo call", cuckoo, 20570),
    ("IDR_WAVE13", "toy horn honk", toy_horn, 5143),
    ("IDR_WAVE14", "music-box ta-da", music_box_tada, 12840),
]
