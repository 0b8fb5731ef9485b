#!/usr/bin/env python3
"""Plays the toy natively under sway 1.7 run headless for a while, with keys and pointer motion at
a steady rate, and samples its resident memory (VmRSS) every 10 s: prints the series and the
growth after the first minute (the last sample and the highest, each less the sample at one
minute).

    bench/wayland_memory.py [--build DIR] [--minutes N] [--keys-per-second K]
                            [--moves-per-second M]

Needs root (the compositor runs in namespaces of its own as an unprivileged uid, see
tests/wayland/compositor.py) and a build with its tests (the virtual-input client). The keys go
round the letters, the pointer goes back and forth inside the held corner, so the cat moves with
it; the toy's sound goes to SDL's dummy driver.
"""
import argparse
import os
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "wayland"))

from compositor import Sway, ToyOnCompositor  # noqa: E402
from toy import MAROON  # noqa: E402

SAMPLE_SECONDS = 10


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError(f"no VmRSS for process {pid}")


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--build", default=os.path.join(ROOT, "build"))
    p.add_argument("--minutes", type=float, default=10)
    p.add_argument("--keys-per-second", type=float, default=4)
    p.add_argument("--moves-per-second", type=float, default=40)
    args = p.parse_args()
    if args.minutes <= 1:
        p.error("--minutes must be more than 1: the growth is counted after the first minute")
    build = os.path.abspath(args.build)
    os.environ.setdefault("KELPO", os.path.join(build, "kelpo"))
    os.environ.setdefault("WAYLAND_WLR_INPUT",
                          os.path.join(build, "tests", "wayland", "wayland_wlr_input"))
    os.environ.setdefault("KELPO_ASSETS", os.path.join(ROOT, "assets"))
    print(f"load average before: {load()} ({os.cpu_count()} cores)")
    print(f"{args.minutes:g} minutes, {args.keys_per_second:g} keys and "
          f"{args.moves_per_second:g} pointer moves a second, VmRSS every {SAMPLE_SECONDS} s")

    with Sway() as s:
        toy = ToyOnCompositor(s, xwayland=False, extra_env={"SDL_AUDIODRIVER": "dummy"})
        toy.wait_first_showing()
        pid = toy.process.pid
        with open(f"/proc/{pid}/comm") as f:
            if f.read().strip() != "kelpo":
                raise RuntimeError(f"process {pid} is not the toy")
        s.input.send("move 3000 2000")
        started = time.monotonic()
        end = started + args.minutes * 60
        samples = [(0.0, rss_kib(pid))]
        keys = moves = 0
        step = 1 / args.moves_per_second
        tick = started
        while True:
            now = time.monotonic()
            if now >= end:
                break
            elapsed = now - started
            if elapsed >= SAMPLE_SECONDS * len(samples):
                samples.append((elapsed, rss_kib(pid)))
                print(f"  {elapsed:6.0f} s  {samples[-1][1] / 1024:8.3f} MiB", flush=True)
            # Back and forth along a diagonal of 100 steps inside the corner.
            s.input.send("move -2 -1" if (moves // 100) % 2 == 0 else "move 2 1")
            moves += 1
            if keys < elapsed * args.keys_per_second:
                s.input.send("key " + "abcdefghijklmnopqrstuvwxyz"[keys % 26])
                keys += 1
            if toy.process.poll() is not None:
                raise RuntimeError(f"the toy ended while playing: {s.stderr_of(toy.process)}")
            tick += step
            time.sleep(max(0.0, tick - time.monotonic()))
        samples.append((time.monotonic() - started, rss_kib(pid)))
        shot = s.screenshot()
        if shot.pixel(0, shot.height - 1) == MAROON:
            raise RuntimeError("the keys did not reach the toy")
        s.input.send("key Escape")
        s.wait_exit(toy.process, 15)

    print(f"load average after: {load()}")
    print(f"{keys} keys and {moves} pointer moves sent")
    print("series (s, MiB): " +
          ", ".join(f"{t:.0f} {kib / 1024:.3f}" for t, kib in samples))
    at_minute = next(kib for t, kib in samples if t >= 60)
    after = [kib for t, kib in samples if t >= 60]
    print(f"at one minute {at_minute / 1024:.3f} MiB; after it: last "
          f"{(samples[-1][1] - at_minute) / 1024:+.3f} MiB, highest "
          f"{(max(after) - at_minute) / 1024:+.3f} MiB, lowest "
          f"{(min(after) - at_minute) / 1024:+.3f} MiB")


if __name__ == "__main__":
    main()
