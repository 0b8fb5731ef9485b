"""Runs of the toy, or of the floor client, on a SoundServer under a test's own Xvfb, recorded on
the sinks' monitors, and what sound_check reads in the recordings. The sound tests and
bench/key_to_sound.py both use it.

The built programs come from the environment (CTest passes them), or from a build folder:
KELPO, MONITOR_RECORDER, KEY_INJECTOR, FLOOR_CLIENT, SOUND_CHECK.
"""

import contextlib
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))

from soundserver import SoundServer, wait_until  # noqa: E402
from xsession import XSession  # noqa: E402

# How far before its key a sound's time may come out (sound_check's kEarliest, where the reason
# is): a null sink hands its monitor each piece as soon as it is mixed.
EARLIEST = 0.005

PROGRAMS = {"KELPO": "kelpo", "MONITOR_RECORDER": "tests/sound/monitor_recorder",
            "KEY_INJECTOR": "tests/sound/key_injector", "FLOOR_CLIENT": "tests/sound/floor_client",
            "SOUND_CHECK": "tests/sound/sound_check"}


def find_programs(build):
    """Fills the environment with the built programs' paths, where it does not name them yet."""
    for name, relative in PROGRAMS.items():
        os.environ.setdefault(name, os.path.join(build, relative))


def program(name):
    path = os.environ.get(name)
    if not path or not os.path.exists(path):
        raise RuntimeError(f"{name} does not name a built program (got {path!r})")
    return path


def session_env(server):
    return {k: server.env[k] for k in ("XDG_RUNTIME_DIR", "HOME", "XDG_CONFIG_HOME",
                                         "XDG_STATE_HOME", "DBUS_SESSION_BUS_ADDRESS")}


class Recorder:
    """monitor_recorder on one sink's monitor, from now until stop()."""

    def __init__(self, server, sink, workdir, tag, chunk=None):
        self.raw = os.path.join(workdir, f"{tag}.raw")
        self.stamps = os.path.join(workdir, f"{tag}.stamps")
        self.process = subprocess.Popen(
            [program("MONITOR_RECORDER"), f"{sink}.monitor", self.raw, self.stamps]
            + ([str(chunk)] if chunk else []),
            env=server.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: os.path.exists(self.stamps) and os.path.getsize(self.stamps) > 0, 20,
                   f"the recording of {sink}")

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def check(self, keys=None, click=False):
        """sound_check on what was recorded so far: (sounds, keys, summary), where sounds are
        dicts {time, name, played, whole, damage}, keys a list of latencies in ms (None when
        not heard) and summary a dict of the summary line's numbers."""
        args = [program("SOUND_CHECK"), self.raw, self.stamps]
        if click:
            args.append("--click")
        if keys is not None:
            path = self.raw + ".keys"
            with open(path, "w") as f:
                f.writelines(f"{int(t * 1e9)} key\n" for t in keys)
            args += ["--keys", path]
        out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
        sounds, latencies, summary = [], [], {}
        for line in out.splitlines():
            fields = line.split()
            if fields[0] == "sound":
                damage = " ".join(fields[5:])
                sounds.append({"time": float(fields[1]), "name": fields[2],
                               "played": int(fields[3]), "whole": fields[4] == "whole",
                               "damage": "" if damage == "clean" else damage})
            elif fields[0] == "key":
                latencies.append(None if fields[2] == "missing" else float(fields[2]))
            elif fields[0] == "summary":
                it = iter(fields[1:])
                summary = {k: float(v) for k, v in zip(it, it)}
        return sounds, latencies, summary


def inject_keys(x, count, least_ms, most_ms, seed):
    """Presses `count` letter keys through XTEST at random pauses; returns their times
    (CLOCK_MONOTONIC seconds, which is Python's time.monotonic())."""
    out = x.run(program("KEY_INJECTOR"), str(count), str(least_ms), str(most_ms), str(seed))
    return [int(line.split()[0]) / 1e9 for line in out.splitlines() if line.strip()]


def start_toy(x, server, extra=None):
    env = session_env(server)
    env.update(extra or {})
    started = time.monotonic()
    toy = x.start([program("KELPO")], env, stdout=subprocess.DEVNULL)
    toy.started = started
    return toy


def start_floor(x, server):
    floor = x.start([program("FLOOR_CLIENT")], session_env(server))
    line = floor.stdout.readline().strip()
    if line != "ready":
        raise RuntimeError("the floor client did not start: " + x.stderr_of(floor))
    return floor


def stop(process, timeout=10):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


# The loads a run can be made under: the machine quiet, every core kept busy by stress-ng (one
# worker a core, then two), and the whole run (server, program, recorder and two workers) pinned to
# two cores, as on a small machine. True stands for "every core" (the older callers' flag).
LOADS = ("quiet", "cores", "2cores", "pinned")


def load_workers(load):
    """How many stress-ng workers `load` runs, and the cores the run is pinned to (None: all)."""
    cores = os.cpu_count() or 1
    return {"quiet": (0, None), "cores": (cores, None), "2cores": (2 * cores, None),
            "pinned": (2, {0, 1} if cores > 2 else None)}[load]


@contextlib.contextmanager
def recorded_server(kind, load, prefix):
    """A SoundServer of `kind` in a folder of its own, its sink kelpo_a recorded from the start, under
    `load` (one of LOADS, or a bool: every core busy or quiet): yields (server, recorder, folder),
    and ends them all, removes the folder and gives the caller its cores back afterwards."""
    if load is True or load is False:
        load = "cores" if load else "quiet"
    workers, pinned = load_workers(load)
    workdir = tempfile.mkdtemp(prefix=prefix)
    stress = recorder = None
    affinity = os.sched_getaffinity(0)
    try:
        if pinned:
            os.sched_setaffinity(0, pinned)  # inherited by everything started from here on
        with SoundServer(kind, workdir=workdir) as server:
            recorder = Recorder(server, "kelpo_a", workdir, "sink")
            if workers:
                stress = subprocess.Popen(["stress-ng", "--cpu", str(workers), "--quiet"],
                                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            yield server, recorder, workdir
    finally:
        if recorder:
            recorder.stop()
        if stress:
            stress.terminate()
            stress.wait()
        os.sched_setaffinity(0, affinity)
        shutil.rmtree(workdir, ignore_errors=True)
