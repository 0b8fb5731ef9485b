"""How loud a sound is, and the leveller that brings every sound to one loudness.

The measure is a short-block, gated, K-weighted level, close to an integrated loudness meter but
with blocks short enough for a 56 ms knock:
- K-weighting: the high shelf (+4 dB above about 1.7 kHz) and the low cut (38 Hz) of loudness
  meters, worked out for the sound's own sampling rate. It counts a high squeak or bell for more
  than a low drum of the same RMS, as ears do.
- Mean square in 10 ms blocks; a block counts when it is above -70 dB (no digital silence) and at
  most 10 dB under the mean of those blocks, so pauses and long quiet tails do not pull the level
  down: what is left is the audible body of the sound.
- The level is -0.691 + 10 log10(mean square of the counted blocks), so a full-scale 1 kHz sine
  reads -3.0 dB, as its plain RMS in dBFS does.

tests/media/SoundLevelTest.cpp measures the decoded files the same way.
"""

import math

ABSOLUTE_GATE_DB = -70.0
RELATIVE_GATE_DB = -10.0


def _biquad(signal, b, a):
    b0, b1, b2 = (v / a[0] for v in b)
    a1, a2 = a[1] / a[0], a[2] / a[0]
    x1 = x2 = y1 = y2 = 0.0
    out = []
    for x in signal:
        y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1 = x1, x
        y2, y1 = y1, y
        out.append(y)
    return out


def k_weighting(rate):
    """The two biquads of the K-weighting filter at `rate`, as ((b, a), (b, a))."""
    # High shelf: +4 dB, 1682 Hz, Q 0.7072.
    a_ = 10.0 ** (3.99984385397 / 40.0)
    w0 = 2.0 * math.pi * 1681.9744509555319 / rate
    alpha = math.sin(w0) / (2.0 * 0.7071752369554193)
    c = math.cos(w0)
    sq = 2.0 * math.sqrt(a_) * alpha
    shelf = ((a_ * ((a_ + 1) + (a_ - 1) * c + sq), -2 * a_ * ((a_ - 1) + (a_ + 1) * c),
              a_ * ((a_ + 1) + (a_ - 1) * c - sq)),
             ((a_ + 1) - (a_ - 1) * c + sq, 2 * ((a_ - 1) - (a_ + 1) * c),
              (a_ + 1) - (a_ - 1) * c - sq))
    # High pass: 38 Hz, Q 0.5003.
    w0 = 2.0 * math.pi * 38.13547087613982 / rate
    alpha = math.sin(w0) / (2.0 * 0.5003270373253953)
    c = math.cos(w0)
    low_cut = (((1 + c) / 2, -(1 + c), (1 + c) / 2), (1 + alpha, -2 * c, 1 - alpha))
    return shelf, low_cut


def block_powers(signal, rate, weighted=True):
    if weighted:
        for b, a in k_weighting(rate):
            signal = _biquad(signal, b, a)
    size = rate // 100  # 10 ms
    return [sum(v * v for v in signal[i:i + size]) / len(signal[i:i + size])
            for i in range(0, len(signal), size)]


def _db(power):
    return 10.0 * math.log10(max(power, 1e-20))


def level(signal, rate, weighted=True):
    """The gated level of a sound in dB (floats, full scale 1.0); unweighted, it is the plain
    RMS in dBFS of the same blocks."""
    powers = block_powers(signal, rate, weighted)
    loud = [p for p in powers if _db(p) > ABSOLUTE_GATE_DB]
    if not loud:
        return -math.inf
    gate = _db(sum(loud) / len(loud)) + RELATIVE_GATE_DB
    body = [p for p in loud if _db(p) > gate]
    return (-0.691 if weighted else 0.0) + _db(sum(body) / len(body))


def rms_db(signal):
    return _db(sum(v * v for v in signal) / len(signal))


def peak_db(signal):
    return 20.0 * math.log10(max(1e-10, max(abs(v) for v in signal)))


def limit(signal, rate, ceiling, attack=0.002, release=0.060):
    """A look-ahead peak limiter: no sample of the result exceeds `ceiling`.

    The gain each sample needs is held over the attack time ahead of it and smoothed over the
    same time, so the gain is already down when a peak arrives and moves without clicks; it then
    recovers exponentially over the release time. Sounds whose peaks are under the ceiling pass
    unchanged.
    """
    n = len(signal)
    need = [min(1.0, ceiling / abs(v)) if v else 1.0 for v in signal]
    if min(need) >= 1.0:
        return list(signal)
    a = max(1, int(attack * rate))
    # Minimum of need[i .. i + a - 1], by a monotonic queue.
    ahead = [1.0] * n
    queue = []
    head = 0
    for i in range(n + a - 1):
        if i < n:
            while len(queue) > head and need[queue[-1]] >= need[i]:
                queue.pop()
            queue.append(i)
        start = i - a + 1
        if start >= 0:
            while queue[head] < start:
                head += 1
            ahead[start] = need[queue[head]]
    # Mean of ahead[i - a + 1 .. i]: at a peak every value in it is at most the peak's need.
    smooth = []
    total = 0.0
    for i in range(n):
        total += ahead[i]
        if i >= a:
            total -= ahead[i - a]
        smooth.append(total / a if i >= a - 1 else min(ahead[:i + 1]))
    k = 1.0 - math.exp(-1.0 / (release * rate))
    gain = 1.0
    out = []
    for v, g in zip(signal, smooth):
        gain = min(g, gain + k * (1.0 - gain))
        out.append(v * gain)
    return out


def match_level(signal, rate, target, ceiling, render):
    """Scales and limits `signal` until `render` of it measures `target` dB.

    `render` turns floats into what the program will play: 8-bit rounding, or an MPEG encoding
    and its decoding. Returns the floats, what they render to, and the gain in dB. The search
    is a secant on the gain, deterministic, so a rerun gives the same bytes. The last call of
    `render` is always the one for the floats returned.
    """
    start = target - level(signal, rate)

    def attempt(gain_db):
        g = 10.0 ** (gain_db / 20.0)
        floats = limit([v * g for v in signal], rate, ceiling)
        rendered = render(floats)
        return floats, rendered, level(rendered, rate)

    x0, (f0, r0, l0) = start, attempt(start)
    if abs(l0 - target) <= 0.05:
        return f0, r0, x0
    x1 = x0 + (target - l0)
    f1, r1, l1 = attempt(x1)
    for _ in range(12):
        if abs(l1 - target) <= 0.05:
            break
        slope = (l1 - l0) / (x1 - x0) if x1 != x0 else 1.0
        step = (target - l1) / max(slope, 0.2)
        x0, l0 = x1, l1
        x1 = x1 + step
        f1, r1, l1 = attempt(x1)
    if abs(l1 - target) > 0.25:
        raise RuntimeError(f"could not reach {target} dB: {l1:.2f} dB at {x1:.2f} dB gain")
    return f1, r1, x1
