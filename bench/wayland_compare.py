#!/usr/bin/env python3
"""Runs the toy under sway 1.7 run headless, natively and through Xwayland, in turns, and prints
the medians side by side: the program's resident memory and its CPU per key, and the display
side's CPU per key (sway, plus Xwayland for the X client).

    bench/wayland_compare.py [--build DIR] [--rounds N] [--storm N] [--size WxH]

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


def one_turn(args, xwayland):
    width, height = (int(v) for v in args.size.split("x"))
    with Sway(width, height) as s:
        toy = ToyOnCompositor(s, xwayland=xwayland, extra_env={"SDL_AUDIODRIVER": "dummy"})
        toy.wait_first_showing()
        pid = toy.process.pid
        display = [s.sway.pid]
        if xwayland:
            # This session's own Xwayland.
            display += session_pids("Xwayland", s.sway.pid)
            if len(display) != 2:
                raise RuntimeError("expected one Xwayland in the session, found "
                                   f"{len(display) - 1}")
        toy_idle, display_idle = rate([pid]), rate(display)
        before = cpu_seconds(pid)
        display_before = sum(cpu_seconds(p) for p in display)
        began = time.monotonic()
        for i in range(args.storm):
            s.input.send("key " + "abcdefghij"[i % 10])
        ended = max(settle([pid], toy_idle), settle(display, display_idle))
        result = {
            "cpu_per_key_ms": storm_cost([pid], toy_idle, began, ended, before) * 1000 /
            args.storm,
            "display_cpu_per_key_ms":
                storm_cost(display, display_idle, began, ended, display_before) * 1000 /
                args.storm,
            "rss_mib": rss_mib(pid),
        }
        # The keys did reach the toy: its colour is no longer the first one.
        shot = s.screenshot()
        if shot.pixel(0, shot.height - 1) == MAROON:
            raise RuntimeError("the keys did not reach the toy")
        s.input.send("key Escape")
        s.wait_exit(toy.process, 15)
        return result


ROWS = [
    ("resident memory after the storm", "rss_mib", "MiB"),
    ("program CPU per key (storm)", "cpu_per_key_ms", "ms"),
    ("sway (+ Xwayland) CPU per key (storm)", "display_cpu_per_key_ms", "ms"),
]


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--build", default=os.path.join(ROOT, "build"))
    p.add_argument("--rounds", type=int, default=3)
    p.add_argument("--storm", type=int, default=200)
    p.add_argument("--size", default="1920x1080")
    args = p.parse_args()
    build = os.path.abspath(args.build)
    os.environ.setdefault("KELPO", os.path.join(build, "kelpo"))
    os.environ.setdefault("WAYLAND_WLR_INPUT",
                          os.path.join(build, "tests", "wayland", "wayland_wlr_input"))
    os.environ.setdefault("KELPO_ASSETS", os.path.join(ROOT, "assets"))
    with open("/proc/loadavg") as f:
        print("load average before:", " ".join(f.read().split()[:3]), f"({os.cpu_count()} cores;",
              "this run on", ",".join(str(c) for c in sorted(os.sched_getaffinity(0))) + ")")
    results = {"natively": [], "through Xwayland": []}
    for round_ in range(args.rounds):
        for name in results:
            r = one_turn(args, xwayland=name != "natively")
            results[name].append(r)
            print(f"  round {round_ + 1} {name}: " +
                  ", ".join(f"{k} {v:.3f}" for k, v in r.items()), file=sys.stderr)
    with open("/proc/loadavg") as f:
        print("load average after:", " ".join(f.read().split()[:3]))
    names = list(results)
    print(f"| {args.size} under sway | " + " | ".join(names) + " | natively / through Xwayland |")
    print("|---" * (len(names) + 2) + "|")
    for label, key, unit in ROWS:
        m = [statistics.median(r[key] for r in results[n]) for n in names]
        print(f"| {label} | " + " | ".join(f"{v:.3g} {unit}" for v in m) +
              f" | {m[0] / m[1]:.2f}× |")


if __name__ == "__main__":
    main()
