#!/usr/bin/env python3
"""Plays the toy natively under sway 1.7 run headless for a while, with keys and pointer motion at
a steady rate, and samples its resident memory (VmRSS) every 10 s: prints the series and the
growth after the first minute (the last sample and the highest, each less the sample at one
minute).

    bench/wayland_memory.py [--build DIR] [--minutes N] [--keys-per-second K]
                            [--moves-per-second M]

Needs root (the compositor runs in namespaces of its own as an unprivileged uid, see
tests/wayland/compositor.py) and a build with its tests (the virtual-input client). The play is
tests/wayland/long_play.py's, which the memory test in the sanitizer run plays too; the toy's sound
goes to SDL's dummy driver.
"""
import argparse
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "wayland"))

from compositor import Sway, ToyOnCompositor  # noqa: E402
from long_play import SAMPLE_SECONDS, growth_after, play  # noqa: E402
from toy import MAROON  # noqa: E402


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

    with Sway(xwayland=False) as s:
        toy = ToyOnCompositor(s, xwayland=False, extra_env={"SDL_AUDIODRIVER": "dummy"})
        toy.wait_first_showing()
        samples, keys, moves = play(
            s, toy, args.minutes, args.keys_per_second, args.moves_per_second,
            report=lambda t, kib: print(f"  {t:6.0f} s  {kib / 1024:8.3f} MiB", flush=True))
        shot = s.screenshot()
        if shot.pixel(0, shot.height - 1) == MAROON:
            raise RuntimeError("the keys did not reach the toy")
        s.input.send("key Escape")
        s.wait_exit(toy.process, 15)

    print(f"load average after: {load()}")
    print(f"{keys} keys and {moves} pointer moves sent")
    print("series (s, MiB): " +
          ", ".join(f"{t:.0f} {kib / 1024:.3f}" for t, kib in samples))
    at_minute, last, highest, lowest = growth_after(samples)
    print(f"at one minute {at_minute / 1024:.3f} MiB; after it: last "
          f"{last / 1024:+.3f} MiB, highest {highest / 1024:+.3f} MiB, lowest "
          f"{lowest / 1024:+.3f} MiB")


if __name__ == "__main__":
    main()
