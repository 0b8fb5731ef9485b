#!/usr/bin/env python3
"""Key to sound on real sound servers: the toy beside a bare floor client, on PipeWire (with
WirePlumber and pipewire-pulse) and on PulseAudio, each started here with a null sink whose monitor
is recorded with time stamps; keys go in through XTEST at a child's pace, time-stamped the same way.

    bench/key_to_sound.py [--build DIR] [--keys N] [--rounds N] [--servers pipewire,pulseaudio]
                          [--loads quiet,cores,2cores,pinned] [--toy-env NAME=VALUE ...]

Each round runs the floor and then the toy on each server under each load (quiet; every core busy
with stress-ng, one worker a core and then two; the whole run pinned to two cores with two
workers); every recorded sound is checked sample by sample against what was meant to play. Prints
the tables README carries: key to sound (median and p95, over the quiet runs) against the floor
and the graph's quantum, start to the cat's voice (at the sink) and to the first frame, and the
damaged sounds under each load, those with a gap (silence inserted: the player was late) apart.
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

PACE = (300, 700)  # ms between presses: a child's pace


def percentile(values, p):
    values = sorted(values)
    if not values:
        return float("nan")
    at = p * (len(values) - 1)
    lo = int(at)
    hi = min(lo + 1, len(values) - 1)
    return values[lo] + (values[hi] - values[lo]) * (at - lo)


def one_run(kind, who, keys, seed, load, toy_env):
    """One recorded run: returns (latencies, keys not heard, damaged sounds, sounds checked,
    (start to the first sound, start to the first frame) in seconds or None)."""
    with soundrun.recorded_server(kind, load, "kelpo-bench-") as (server, recorder, _), \
            XSession(1024, 768) as x:
        first = None
        if who == "floor":
            process = soundrun.start_floor(x, server)
        else:
            process = soundrun.start_toy(x, server, dict(toy_env, KELPO_TRACE_FIRST_FRAME="1"))
            started = process.started
            # The cat's voice at the start, then the keys.
            wait_until(lambda: recorder.check()[0], 20, "the cat's voice")
            first = recorder.check()[0][0]["time"] - started
            wait_until(lambda: x.windows_of(process.pid), 20, "the window")
        time.sleep(0.3)
        times = soundrun.inject_keys(x, keys, *PACE, seed)
        time.sleep(1.0)
        soundrun.stop(process)
        recorder.stop()
        sounds, latencies, summary = recorder.check(times, click=(who == "floor"))
        frame = None
        if who == "toy":
            for line in x.stderr_of(process).splitlines():
                if line.startswith("kelpo: first frame presented at "):
                    frame = float(line.split()[-1]) - started
        key_sounds = [s for s in sounds if s["time"] >= times[0] - soundrun.EARLIEST]
        damaged = sum(1 for s in key_sounds if s["damage"])
        gapped = sum(1 for s in key_sounds if "gap" in s["damage"])
        return [l for l in latencies if l is not None], latencies.count(None), (damaged, gapped), \
            len(key_sounds), (first, frame)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--keys", type=int, default=40)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--servers", default="pipewire,pulseaudio")
    parser.add_argument("--loads", default=",".join(soundrun.LOADS),
                        help="quiet, cores, 2cores, pinned (comma-separated)")
    parser.add_argument("--who", default="floor,toy")
    parser.add_argument("--toy-env", action="append", default=[])
    args = parser.parse_args()
    soundrun.find_programs(args.build)
    toy_env = dict(kv.split("=", 1) for kv in args.toy_env)
    kinds = args.servers.split(",")
    whos = args.who.split(",")
    results = {}
    loads = []
    for r in range(args.rounds):
        for kind in kinds:
            for who in whos:
                for load in args.loads.split(","):
                    loads.append(os.getloadavg()[0])
                    lat, missing, (damaged, gapped), checked, (first, frame) = one_run(
                        kind, who, args.keys, 1000 * r + 17, load, toy_env)
                    entry = results.setdefault((kind, who), {"lat": [], "missing": 0,
                                                             "damage": {}, "starts": []})
                    if load == "quiet":
                        entry["lat"] += lat
                    entry["missing"] += missing
                    counts = entry["damage"].setdefault(load, [0, 0, 0])
                    counts[0] += damaged
                    counts[1] += gapped
                    counts[2] += checked
                    if first is not None:
                        entry["starts"].append((load, first, frame))
                    print(f"# round {r} {kind} {who} {load}: "
                          f"median {statistics.median(lat) if lat else float('nan'):.1f} ms, "
                          f"missing {missing}, damaged {damaged}/{checked} ({gapped} with a gap)"
                          + (f", first sound {1000 * first:.0f} ms, first frame "
                             f"{1000 * (frame or float('nan')):.0f} ms" if first else "")
                          + f", load {loads[-1]:.2f}", flush=True)

    with SoundServer("pipewire", sinks=()) as pw:
        pw_name = pw.describe()
    labels = {"pipewire": "PipeWire", "pulseaudio": "PulseAudio"}
    print()
    print("| key to sound, median (p95), quiet | floor | the toy | toy / floor |"
          " toy / graph quantum (5.33 ms) | start to voice, median | start to first frame,"
          " median | starts with the voice after the frame |")
    print("|---|---|---|---|---|---|---|---|")
    for kind in kinds:
        floor = results.get((kind, "floor"), {"lat": []})
        toy = results.get((kind, "toy"), {"lat": [], "starts": []})
        fm, tm = percentile(floor["lat"], 0.5), percentile(toy["lat"], 0.5)
        quiet = [(v, f) for load, v, f in toy["starts"] if load == "quiet" and f]
        later = sum(1 for v, f in quiet if v > f)
        print(f"| {labels[kind]} | {fm:.1f} ms ({percentile(floor['lat'], 0.95):.1f}) "
              f"| {tm:.1f} ms ({percentile(toy['lat'], 0.95):.1f}) | {tm / fm:.2f} x "
              f"| {tm / 5.333:.1f} x "
              f"| {1000 * percentile([v for v, _ in quiet], 0.5):.0f} ms "
              f"| {1000 * percentile([f for _, f in quiet], 0.5):.0f} ms "
              f"| {later} of {len(quiet)} |")
    print()
    print("| damaged sounds (with a gap): toy; floor | " +
          " | ".join(args.loads.split(",")) + " |")
    print("|---|" + "---|" * len(args.loads.split(",")))
    for kind in kinds:
        cells = []
        for load in args.loads.split(","):
            cell = []
            for who in ("toy", "floor"):
                d = results.get((kind, who), {"damage": {}})["damage"].get(load)
                cell.append(f"{d[0]}/{d[2]} ({d[1]})" if d else "-")
            cells.append("; ".join(cell))
        print(f"| {labels[kind]} | " + " | ".join(cells) + " |")
    print()
    print(f"{args.rounds} rounds of {args.keys} keys, {PACE[0]}-{PACE[1]} ms apart; loads: "
          "quiet, cores (stress-ng --cpu N, N cores), 2cores (--cpu 2N), pinned (everything on "
          f"two cores, --cpu 2); load average during the runs {min(loads):.2f}-{max(loads):.2f} "
          f"on {os.cpu_count()} cores; servers: {pw_name}, pulseaudio "
          + subprocess.run(["pulseaudio", "--version"], capture_output=True,
                           text=True).stdout.split()[-1])

if __name__ == "__main__":
    main()
