#!/usr/bin/env python3
"""Runs the toy under sway 1.7 run headless, natively and through Xwayland, in turns, and prints
the medians side by side: the first frame after the start, the program's resident memory (and
whether it maps a GL, EGL, Mesa or LLVM library), and CPU, program and display side (sway, plus
Xwayland for the X client) together, per key in a storm, per key one a frame (every 50 ms) and for
1000 pointer moves.

    bench/wayland_compare.py [--build DIR] [--rounds N] [--storm N] [--size WxH ...]

Needs root (the compositor runs in namespaces of its own as an unprivileged uid, see
tests/wayland/compositor.py) and a build with its tests (the virtual-input client). A storm of keys
is typed through the virtual keyboard, one after the other; CPU comes from the scheduler's
accounting of every thread, from the first key until the programs are back to their idle rate
(measured for 2 s before the storm: the sound thread, the panel's clock), less that idle rate over
the same time, so it covers every key's handling and painting. The toy's sound goes to SDL's
dummy driver in both turns.
"""
import argparse
import os
import re
import statistics
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "wayland"))

from compositor import Sway, ToyOnCompositor  # noqa: E402
from toy import MAROON  # noqa: E402
from xsession import wait_until  # noqa: E402

def cpu_seconds(pid):
    """Time on a CPU of the process's threads so far (the scheduler's nanosecond count: the
    tick-based times of /proc/PID/stat are too coarse for a fraction of a millisecond per key)."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except OSError:
            pass  # a thread that has just ended
    return total / 1e9


def rss_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return float("nan")


def rate(pids, seconds=2.0):
    """CPU seconds per second that `pids` use together while nothing happens (the sound thread,
    the panel's clock)."""
    start = sum(cpu_seconds(p) for p in pids)
    time.sleep(seconds)
    return (sum(cpu_seconds(p) for p in pids) - start) / seconds


def settle(pids, idle_rate, window=0.5, timeout=120):
    """Waits until `pids` are back to about their idle rate; returns the time the work ended
    (the start of the first quiet window)."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        began = time.monotonic()
        start = sum(cpu_seconds(p) for p in pids)
        time.sleep(window)
        if sum(cpu_seconds(p) for p in pids) - start <= (1.5 * idle_rate + 0.002) * window:
            return began
    raise RuntimeError("the programs did not settle")


def storm_cost(pids, idle_rate, began, ended, cpu_before):
    """CPU the storm took, less what the programs would have used idle meanwhile."""
    return sum(cpu_seconds(p) for p in pids) - cpu_before - idle_rate * (ended - began)


def session_pids(name, session_pid):
    """Pids of the running programs called `name` in the network namespace of `session_pid` (each
    session has its own). wlroots starts Xwayland through a double fork, so it is init's child,
    not sway's, and its parent does not tell which session it belongs to."""
    namespace = os.readlink(f"/proc/{session_pid}/ns/net")
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/comm") as f:
                    if (f.read().strip() == name and
                            os.readlink(f"/proc/{entry}/ns/net") == namespace):
                        found.append(int(entry))
            except OSError:
                pass
    return found


def gl_mapped(pid):
    with open(f"/proc/{pid}/maps") as f:
        return any(f"/{n}" in line for line in f for n in ("libGL", "libEGL", "libgallium",
                                                             "libLLVM"))


def measured(pids, idle_rate, send):
    """CPU seconds `pids` took for what `send()` does, less their idle rate meanwhile."""
    before = sum(cpu_seconds(p) for p in pids)
    began = time.monotonic()
    send()
    ended = settle(pids, idle_rate)
    return storm_cost(pids, idle_rate, began, ended, before)


def one_turn(args, size, xwayland):
    width, height = (int(v) for v in size.split("x"))
    with Sway(width, height) as s:
        started = time.monotonic()
        toy = ToyOnCompositor(s, xwayland=xwayland,
                              extra_env={"SDL_AUDIODRIVER": "dummy", "KELPO_TRACE_FIRST_FRAME": "1"})
        toy.wait_first_showing()
        first = re.search(r"first frame presented at (\d+\.\d+)", s.stderr_of(toy.process))
        pid = toy.process.pid
        pids = [pid, s.sway.pid]
        if xwayland:
            # This session's own Xwayland.
            xw = session_pids("Xwayland", s.sway.pid)
            if len(xw) != 1:
                raise RuntimeError(f"expected one Xwayland in the session, found {len(xw)}")
            pids += xw
        s.input.send("move 3000 2000")
        s.input.send("move -50 -50")
        idle = rate(pids)
        storm = measured(pids, idle, lambda: [s.input.send("key " + "abcdefghij"[i % 10])
                                              for i in range(args.storm)])

        def paced():
            for i in range(args.paced):
                s.input.send("key " + "abcdefghij"[i % 10])
                time.sleep(0.05)
        one_a_frame = measured(pids, idle, paced)
        moves = measured(pids, idle, lambda: [s.input.send("move 1 1" if i % 2 else "move -1 -1")
                                              for i in range(1000)])
        result = {
            "first_frame_ms": (float(first.group(1)) - started) * 1000 if first else float("nan"),
            "rss_mib": rss_mib(pid),
            "gl_mapped": 1.0 if gl_mapped(pid) else 0.0,
            "cpu_per_key_storm_ms": storm * 1000 / args.storm,
            "cpu_per_key_paced_ms": one_a_frame * 1000 / args.paced,
            "cpu_per_1000_moves_ms": moves * 1000,
        }
        # The keys did reach the toy: its colour is no longer the first one.
        shot = s.screenshot()
        if shot.pixel(0, shot.height - 1) == MAROON:
            raise RuntimeError("the keys did not reach the toy")
        s.input.send("key Escape")
        s.wait_exit(toy.process, 15)
        return result


ROWS = [
    ("first frame after the start", "first_frame_ms", "ms"),
    ("resident memory after the keys and moves", "rss_mib", "MiB"),
    ("GL, EGL, Mesa or LLVM mapped (1: yes)", "gl_mapped", ""),
    ("CPU per key, storm (program + sway [+ Xwayland])", "cpu_per_key_storm_ms", "ms"),
    ("CPU per key, one every 50 ms", "cpu_per_key_paced_ms", "ms"),
    ("CPU for 1000 pointer moves", "cpu_per_1000_moves_ms", "ms"),
]


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--build", default=os.path.join(ROOT, "build"))
    p.add_argument("--rounds", type=int, default=3)
    p.add_argument("--storm", type=int, default=200)
    p.add_argument("--paced", type=int, default=40)
    p.add_argument("--size", nargs="+", default=["1920x1080", "3840x2160"])
    args = p.parse_args()
    build = os.path.abspath(args.build)
    os.environ.setdefault("KELPO", os.path.join(build, "kelpo"))
    os.environ.setdefault("WAYLAND_WLR_INPUT",
                          os.path.join(build, "tests", "wayland", "wayland_wlr_input"))
    os.environ.setdefault("KELPO_ASSETS", os.path.join(ROOT, "assets"))
    with open("/proc/loadavg") as f:
        print("load average before:", " ".join(f.read().split()[:3]), f"({os.cpu_count()} cores;",
              "this run on", ",".join(str(c) for c in sorted(os.sched_getaffinity(0))) + ")")
    tables = {}
    for size in args.size:
        results = {"natively": [], "through Xwayland": []}
        for round_ in range(args.rounds):
            for name in results:
                r = one_turn(args, size, xwayland=name != "natively")
                results[name].append(r)
                print(f"  {size} round {round_ + 1} {name}: " +
                      ", ".join(f"{k} {v:.3f}" for k, v in r.items()), file=sys.stderr)
        tables[size] = results
    with open("/proc/loadavg") as f:
        print("load average after:", " ".join(f.read().split()[:3]))
    for size, results in tables.items():
        names = list(results)
        print(f"\n| {size} under sway | " + " | ".join(names) + " | natively / through Xwayland |")
        print("|---" * (len(names) + 2) + "|")
        for label, key, unit in ROWS:
            m = [statistics.median(r[key] for r in results[n]) for n in names]
            ratio = f"{m[0] / m[1]:.2f}×" if m[1] else "—"
            print(f"| {label} | " + " | ".join(f"{v:.3g} {unit}".strip() for v in m) +
                  f" | {ratio} |")


if __name__ == "__main__":
    main()
