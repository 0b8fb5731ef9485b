#!/usr/bin/env python3
"""How soon PipeWire (pipewire-pulse) and PulseAudio play a click written over a playback
stream's queue from its read position, against one appended to it: tests/sound/helpers/seek_probe
on a server started here with a null sink, its monitor recorded with time stamps and read by
sound_check, quiet and with both cores loaded by stress-ng --cpu 2.

    bench/seek_probe.py [--build DIR] [--count N] [--servers pipewire,pulseaudio] [--no-load]
                        [--case TLENGTH_MS,MINREQ_MS,early|adjust|plain,read|append ...]
"""

import argparse
import os
import statistics
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "sound"))

import soundrun  # noqa: E402

EARLY = 10
# The toy's own stream first (PulseSoundStream), written over and appended to; then two others.
CASES = ["100,45,adjust,read", "100,45,adjust,append", "60,5,early,read", "60,5,plain,read"]


def one_run(build, kind, case, count, load):
    tlength, minreq, mode, seek = case.split(",")
    with soundrun.recorded_server(kind, load, "kelpo-seek-") as (server, recorder, _):
        probe = subprocess.run(
            [os.path.join(build, "tests/sound/seek_probe"), tlength, minreq, mode, seek,
             str(count), "7"], env=soundrun.session_env(server) | {"PATH": os.environ["PATH"]},
            capture_output=True, text=True, check=True, timeout=120)
        recorder.stop()
        # The click is written right after its stamp, and the monitor's time stamps bound
        # when a sample played only to a fraction of a millisecond: a click heard "before"
        # its stamp would count as missing, so each stamp is taken EARLY ms early and the
        # figures corrected after.
        keys = [int(line.split()[0]) / 1e9 - EARLY / 1000
                for line in probe.stdout.splitlines()]
        sounds, latencies, _ = recorder.check(keys, click=True)
        heard = [l - EARLY for l in latencies if l is not None]
        damaged = sum(1 for s in sounds if s["damage"])
        return heard, latencies.count(None), damaged, " ".join(
            line.replace("seek_probe: ", "") for line in probe.stderr.splitlines())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--count", type=int, default=30)
    parser.add_argument("--servers", default="pipewire,pulseaudio")
    parser.add_argument("--no-load", action="store_true")
    parser.add_argument("--case", action="append")
    args = parser.parse_args()
    soundrun.find_programs(args.build)
    for kind in args.servers.split(","):
        for case in args.case or CASES:
            for load in ([False] if args.no_load else [False, True]):
                before = os.getloadavg()[0]
                heard, missing, damaged, said = one_run(args.build, kind, case, args.count, load)
                heard.sort()
                p95 = heard[int(0.95 * (len(heard) - 1))] if heard else float("nan")
                print(f"{kind} {case} {'loaded' if load else 'quiet'}: median "
                      f"{statistics.median(heard) if heard else float('nan'):.1f} ms, p95 "
                      f"{p95:.1f}, missing {missing}, damaged {damaged}; {said}; load "
                      f"{before:.2f}", flush=True)


if __name__ == "__main__":
    main()
