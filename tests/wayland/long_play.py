"""Long play on a compositor session, for the memory checks: keys and pointer motion at a steady
rate, and the toy's resident memory (VmRSS) sampled as it plays. bench/wayland_memory.py prints
what it finds; tests/wayland/native_memory_test.py checks it.

The keys go round the letters; the pointer goes back and forth along a diagonal of 100 steps
inside the held corner, so the cat moves with it.
"""

import time

SAMPLE_SECONDS = 10


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError(f"no VmRSS for process {pid}")


def play(session, toy, minutes, keys_per_second=4, moves_per_second=40, report=None):
    """Plays `toy` (a ToyOnCompositor on `session`, shown) for `minutes`; returns the samples
    [(seconds since the start, KiB)], one every SAMPLE_SECONDS and one at the end, and the keys
    and moves sent. `report(seconds, kib)` is called with each sample as it is taken."""
    pid = toy.process.pid
    with open(f"/proc/{pid}/comm") as f:
        if f.read().strip() != "kelpo":
            raise RuntimeError(f"process {pid} is not the toy")
    session.input.send("move 3000 2000")
    started = time.monotonic()
    end = started + minutes * 60
    samples = [(0.0, rss_kib(pid))]
    keys = moves = 0
    step = 1 / moves_per_second
    tick = started
    while True:
        now = time.monotonic()
        if now >= end:
            break
        elapsed = now - started
        if elapsed >= SAMPLE_SECONDS * len(samples):
            samples.append((elapsed, rss_kib(pid)))
            if report:
                report(*samples[-1])
        session.input.send("move -2 -1" if (moves // 100) % 2 == 0 else "move 2 1")
        moves += 1
        if keys < elapsed * keys_per_second:
            session.input.send("key " + "abcdefghijklmnopqrstuvwxyz"[keys % 26])
            keys += 1
        if toy.process.poll() is not None:
            raise RuntimeError("the toy ended while playing: " +
                               session.stderr_of(toy.process))
        tick += step
        time.sleep(max(0.0, tick - time.monotonic()))
    samples.append((time.monotonic() - started, rss_kib(pid)))
    return samples, keys, moves


def growth_after(samples, seconds=60):
    """The sample at `seconds`, and the last, highest and lowest samples after it less that one
    (KiB)."""
    at = next(kib for t, kib in samples if t >= seconds)
    after = [kib for t, kib in samples if t >= seconds]
    return at, samples[-1][1] - at, max(after) - at, min(after) - at
