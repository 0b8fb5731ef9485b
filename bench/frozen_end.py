#!/usr/bin/env python3
"""The end with a sound server that does not answer: the toy on PipeWire (its graph and
pipewire-pulse stopped with SIGSTOP) and on PulseAudio, the server stopped before the start or
while the toy plays, then Escape; how long from Escape to the exit, the exit code, and what the
toy said. The end's own wait is the farewell's 1.5 s.

    bench/frozen_end.py [--build DIR] [--rounds N]
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "sound"))

import soundrun  # noqa: E402
from soundserver import SoundServer, wait_until  # noqa: E402
from xsession import XSession  # noqa: E402


def one_end(kind, when):
    """Returns (seconds from Escape to the exit or None when it had not ended after 10 s, exit
    code, whether the toy said it left its sound thread behind)."""
    with SoundServer(kind) as server, XSession(640, 480) as x:
        recorder = soundrun.Recorder(server, "kelpo_a", x.workdir, "sink")
        try:
            if when == "before the start":
                server.freeze()
            toy = soundrun.start_toy(x, server)
            wait_until(lambda: x.windows_of(toy.pid), 20, "the window")
            if when == "during play":
                wait_until(lambda: [s for s in recorder.check()[0]
                                    if s["time"] >= toy.started - soundrun.EARLIEST], 20,
                           "the cat's voice")
                server.freeze()
            time.sleep(0.5)
            x.xdotool("key", "Escape")
            asked = time.monotonic()
            try:
                code = toy.wait(timeout=10)
                took = time.monotonic() - asked
            except subprocess.TimeoutExpired:
                toy.kill()
                code, took = toy.wait(), None
            said = "does not answer" in x.stderr_of(toy)
            return took, code, said
        finally:
            server.thaw()
            recorder.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    soundrun.find_programs(args.build)
    print("| server stopped | Escape to exit, median (max) | exit codes | left behind, said |")
    print("|---|---|---|---|")
    for kind in ("pipewire", "pulseaudio"):
        for when in ("before the start", "during play"):
            ends = [one_end(kind, when) for _ in range(args.rounds)]
            took = [t for t, _, _ in ends if t is not None]
            hung = len(ends) - len(took)
            label = "PipeWire" if kind == "pipewire" else "PulseAudio"
            print(f"| {label}, {when} | "
                  + (f"{statistics.median(took):.2f} s ({max(took):.2f})" if took else "-")
                  + (f", {hung} not ended in 10 s" if hung else "")
                  + f" | {sorted({c for _, c, _ in ends})} | "
                  f"{sum(1 for _, _, s in ends if s)} of {len(ends)} |", flush=True)


if __name__ == "__main__":
    main()
