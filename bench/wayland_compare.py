#!/usr/bin/env python3
"""Runs the toy under sway 1.7 run headless, natively and through Xwayland, in turns, and prints
the medians side by side: the first frame after the start, the program's resident memory (and
whether it maps a GL, EGL, Mesa or LLVM library), CPU, program and display side (sway, plus
Xwayland for the X client) together, per key in a storm, per key one a frame (every 50 ms) and for
1000 pointer moves, and the time from a key to its colour on the output.

    bench/wayland_compare.py [--build DIR] [--rounds N] [--storm N] [--paced N] [--latency N]
                             [--size WxH ...]

Needs root (the compositor runs in namespaces of its own as an unprivileged uid, see
tests/wayland/compositor.py) and a build with its tests (the virtual-input client) and its
benchmarks (bench/screen_watch). Keys are typed through the virtual keyboard. CPU comes from the
scheduler's accounting of every thread, less what the programs use meanwhile when nothing happens
(the sound thread, the panel's clock: 1-2 % of a core, about as much per 50 ms as a key costs):
- a storm, one key after the other, and the pointer moves: from the first key until the programs
  are back to their idle rate, less that rate (measured once they are quiet and steady) over the
  same time;
- keys one every 50 ms: in blocks of 20 keys, each right after an idle window of the same length,
  so that a drift of the idle rate (the first frames' aftermath, the machine's load) falls on
  both alike; the cost is what the key windows took beyond their idle windows.
Key to pixel: the compositor's time stamp of the first frame it presents with the new colour
(wlroots' screen copy with damage, bench/screen_watch, from when the key was sent; keys 150 to
300 ms apart), in a session of its own with the copy asked for from the start: while a copy is
asked for, sway composites every frame itself (it scans no client's buffer out), on both roads
alike.
The toy's sound goes to SDL's dummy driver in both turns.
"""
import argparse
import os
import queue
import random
import re
import signal
import statistics
import subprocess
import sys
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "wayland"))

from compositor import Sway, ToyOnCompositor  # noqa: E402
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


def quiet_rate(pids, window=1.0, timeout=30):
    """The idle rate of `pids` once it is steady: two windows in a row within 20 % (or 0.2 % of a
    core) of each other. What follows a start or a phase (page faults, the panel's redraw) would
    otherwise count as idle and make the next phase look cheaper than it is."""
    deadline = time.monotonic() + timeout
    last = rate(pids, window)
    lowest = last
    while time.monotonic() < deadline:
        now = rate(pids, window)
        lowest = min(lowest, now)
        if abs(now - last) <= max(0.002, 0.2 * min(now, last)):
            return (now + last) / 2
        last = now
    return lowest


def paced_cost(pids, send_key, keys, block=20, gap=0.05, tail=0.2):
    """CPU seconds per key of each of `pids` for `keys` keys sent one every `gap` seconds, each
    block of `block` keys measured against an idle window of the same length just before it."""
    total = [0.0] * len(pids)
    sent = 0
    while sent < keys:
        n = min(block, keys - sent)
        length = n * gap + tail
        idle_start = [cpu_seconds(p) for p in pids]
        time.sleep(length)
        began = time.monotonic()
        keys_start = [cpu_seconds(p) for p in pids]
        for i in range(n):
            send_key(sent + i)
            time.sleep(max(0.0, began + (i + 1) * gap - time.monotonic()))
        time.sleep(max(0.0, began + length - time.monotonic()))
        keys_end = [cpu_seconds(p) for p in pids]
        for j in range(len(pids)):
            total[j] += (keys_end[j] - keys_start[j]) - (keys_start[j] - idle_start[j])
        sent += n
    return [t / keys for t in total]


class ScreenWatch:
    """bench/screen_watch in the session: the frames sway presents with damage, as (time stamp,
    pixel) in a queue."""

    def __init__(self, session):
        program = session.copy_in(os.environ["KELPO_SCREEN_WATCH"])
        self.process = session.start([program], stdout=subprocess.PIPE, name="screen_watch")
        self.session = session
        self.frames = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            words = line.split()
            if len(words) == 3 and words[0] == "frame":
                self.frames.put((float(words[1]), int(words[2], 16)))
        self.frames.put(None)

    def next(self, timeout=10):
        try:
            frame = self.frames.get(timeout=timeout)
        except queue.Empty:
            frame = None
        if frame is None:
            raise RuntimeError("no frame from the screen watch: " +
                               self.session.stderr_of(self.process))
        return frame

    def drain(self):
        """The pixel of the last frame seen so far."""
        last = None
        while True:
            try:
                frame = self.frames.get_nowait()
            except queue.Empty:
                return last
            if frame is None:
                raise RuntimeError("the screen watch ended: " +
                                   self.session.stderr_of(self.process))
            last = frame

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=5)


def key_to_pixel(watch, send_key, keys):
    """Median seconds from sending a key to the first presented frame whose colour changed, as
    `watch` (a ScreenWatch) sees them."""
    # The first copy comes with the output's next frame, whenever that is: a first key makes
    # one, and tells the colour shown before the keys that count.
    sent = time.monotonic()
    send_key(keys)
    while True:
        stamp, pixel = watch.next()
        if stamp >= sent:
            break
    latencies = []
    for i in range(keys):
        time.sleep(random.uniform(0.15, 0.3))
        last = watch.drain()
        if last:
            pixel = last[1]
        sent = time.monotonic()
        send_key(i)
        while True:
            stamp, now = watch.next()
            if stamp >= sent and now != pixel:
                latencies.append(stamp - sent)
                pixel = now
                break
    return statistics.median(latencies)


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


class Hung(Exception):
    pass


def on_alarm(signum, frame):
    raise Hung()


def turn(args, size, xwayland, limit=300):
    """One turn (a minute or two), tried again once if it hangs. Seen on this machine natively
    and through Xwayland, at both sizes (4 turns of about 25 one evening, on a loaded machine):
    half a minute into a session, sway starts a second Xwayland while the first still runs, then
    waits in its X window manager for a reply that never comes, and answers no client any more."""
    for attempt in (1, 2):
        signal.signal(signal.SIGALRM, on_alarm)
        signal.alarm(limit)
        try:
            return one_turn(args, size, xwayland)
        except Hung:
            print(f"  {size} {'through Xwayland' if xwayland else 'natively'}: hung after "
                  f"{limit} s (attempt {attempt})", file=sys.stderr)
        finally:
            signal.alarm(0)
    raise RuntimeError("the turn hung twice")


def one_turn(args, size, xwayland):
    width, height = (int(v) for v in size.split("x"))
    result = in_session(width, height, lambda s: measured_turn(args, s, size, xwayland))
    result["key_to_pixel_ms"] = in_session(
        width, height, lambda s: latency_turn(args, s, xwayland)) * 1000
    return result


def latency_turn(args, s, xwayland):
    """Key to pixel in a session of its own, the screen copy asked for from before the toy starts:
    started in the middle of a session through Xwayland, it made sway drop Xwayland's connection
    (and hang, see turn) in half the turns, as sway stopped showing Xwayland's buffer as it is."""
    watch = ScreenWatch(s)
    try:
        toy = ToyOnCompositor(s, xwayland=xwayland, extra_env={"SDL_AUDIODRIVER": "dummy"})
        toy.wait_first_showing()
        s.input.send("move 3000 2000")
        return key_to_pixel(watch, lambda i: s.input.send("key " + "abcdefghij"[i % 10]),
                            args.latency)
    finally:
        watch.stop()


def in_session(width, height, work):
    leftovers = []
    try:
        with Sway(width, height) as s:
            try:
                return work(s)
            finally:
                # An Xwayland that sway let go of (see turn) outlives the session otherwise.
                leftovers = session_pids("Xwayland", s.holder.pid)
    finally:
        for pid in leftovers:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass


def measured_turn(args, s, size, xwayland):
    started = time.monotonic()
    toy = ToyOnCompositor(s, xwayland=xwayland,
                          extra_env={"SDL_AUDIODRIVER": "dummy", "KELPO_TRACE_FIRST_FRAME": "1"})
    toy.wait_first_showing()
    first = re.search(r"first frame presented at (\d+\.\d+)", s.stderr_of(toy.process))
    pid = toy.process.pid
    pids = [pid, s.sway.pid]
    names = ["toy", "sway", "Xwayland"]
    if xwayland:
        # This session's own Xwayland.
        xw = session_pids("Xwayland", s.sway.pid)
        if len(xw) != 1:
            raise RuntimeError(f"expected one Xwayland in the session, found {len(xw)}")
        pids += xw
    s.input.send("move 3000 2000")
    s.input.send("move -50 -50")

    def key(i):
        s.input.send("key " + "abcdefghij"[i % 10])
    idle = quiet_rate(pids)
    storm = measured(pids, idle, lambda: [key(i) for i in range(args.storm)])
    quiet_rate(pids)
    each = paced_cost(pids, key, args.paced)
    one_a_frame = sum(each)
    print(f"  {size} {'through Xwayland' if xwayland else 'natively'}: CPU per key one a "
          "frame, " + ", ".join(f"{n} {c * 1000:.3f} ms" for n, c in zip(names, each)),
          file=sys.stderr)
    idle = quiet_rate(pids)
    moves = measured(pids, idle, lambda: [s.input.send("move 1 1" if i % 2 else "move -1 -1")
                                          for i in range(1000)])
    result = {
        "first_frame_ms": (float(first.group(1)) - started) * 1000 if first else float("nan"),
        "rss_mib": rss_mib(pid),
        "gl_mapped": 1.0 if gl_mapped(pid) else 0.0,
        "cpu_per_key_storm_ms": storm * 1000 / args.storm,
        "cpu_per_key_paced_ms": one_a_frame * 1000,
        "cpu_per_1000_moves_ms": moves * 1000,
    }
    # Whether the keys reached the toy the key-to-pixel session shows (each key a new colour on
    # the output). No screenshot here: through Xwayland a screen copy ends sway's showing of
    # Xwayland's buffer as it is, which can make it drop Xwayland (see latency_turn).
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
    ("key to pixel on the output, median", "key_to_pixel_ms", "ms"),
]


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--build", default=os.path.join(ROOT, "build"))
    p.add_argument("--rounds", type=int, default=3)
    p.add_argument("--storm", type=int, default=200)
    p.add_argument("--paced", type=int, default=100)
    p.add_argument("--latency", type=int, default=30)
    p.add_argument("--size", nargs="+", default=["1920x1080", "3840x2160"])
    args = p.parse_args()
    build = os.path.abspath(args.build)
    os.environ.setdefault("KELPO", os.path.join(build, "kelpo"))
    os.environ.setdefault("WAYLAND_WLR_INPUT",
                          os.path.join(build, "tests", "wayland", "wayland_wlr_input"))
    os.environ.setdefault("KELPO_SCREEN_WATCH", os.path.join(build, "bench", "screen_watch"))
    os.environ.setdefault("KELPO_ASSETS", os.path.join(ROOT, "assets"))
    with open("/proc/loadavg") as f:
        print("load average before:", " ".join(f.read().split()[:3]), f"({os.cpu_count()} cores;",
              "this run on", ",".join(str(c) for c in sorted(os.sched_getaffinity(0))) + ")")
    tables = {}
    for size in args.size:
        results = {"natively": [], "through Xwayland": []}
        for round_ in range(args.rounds):
            for name in results:
                r = turn(args, size, xwayland=name != "natively")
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
