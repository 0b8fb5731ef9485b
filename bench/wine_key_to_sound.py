#!/usr/bin/python3
"""Key to sound of the Windows build under Wine, through Wine's own sound driver (winepulse.drv)
to a real sound server: PulseAudio, and PipeWire with pipewire-pulse, each started with a null
sink whose monitor is recorded with time stamps (CLOCK_MONOTONIC). PlaySoundA stays the real call.
Beside it, what a native client pays for a new stream per sound, which is what Wine's PlaySoundA
opens for each sound: paplay of a 60 ms click, from its start to the click's first sample.

    bench/wine_key_to_sound.py [--build DIR] [--build-win DIR] [--keys N] [--servers LIST]

Needs the sound-server tools of tests/sound (SoundServer, monitor_recorder, key_injector) built in
the Linux build (--build), kelpo.exe in the Windows build (--build-win), wine, Xvfb and paplay.
The keys come at 3.0-3.6 s, longer than the longest key sound, so each sound starts from silence
and its first audible sample marks it (the sounds' own lead-in is 0-5 ms).
"""

import argparse
import math
import os
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "sound"))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

RATE = 48000         # the null sinks' rate (tests/sound/soundserver.py)
AUDIBLE = 300        # a sample this far from zero is sound; the 8-bit sounds' smallest step is 256
PACE_MS = (3000, 3600)


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(p * (len(values) - 1) + 0.5))] if values else math.nan


class Recording:
    """monitor_recorder on the sink's monitor; samples and the time of each."""

    def __init__(self, server, workdir, recorder):
        self.raw = os.path.join(workdir, "sink.raw")
        self.stamps = os.path.join(workdir, "sink.stamps")
        self.process = subprocess.Popen([recorder, "kelpo_a.monitor", self.raw, self.stamps],
                                        env=server.env, stderr=subprocess.DEVNULL)
        wait_until(lambda: os.path.exists(self.stamps) and os.path.getsize(self.stamps) > 0, 20,
                   "the recording")

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        self.process.wait(timeout=10)

    def samples(self):
        with open(self.raw, "rb") as f:
            data = f.read()
        return struct.unpack(f"<{len(data) // 2}h", data[:len(data) // 2 * 2])

    def start_time(self):
        # A read never returns before its samples were played: the smallest stamp less the
        # samples so far is the best estimate of when the first sample played.
        best = math.inf
        with open(self.stamps) as f:
            for line in f:
                fields = line.split()
                if len(fields) == 2 and fields[0] != "break":
                    best = min(best, int(fields[1]) / 1e9 - int(fields[0]) / RATE)
        return best

    def onsets_after(self, times, within=1.0):
        """For each time, ms until the first audible sample after it (None: none within)."""
        s, base = self.samples(), self.start_time()
        out = []
        for t in times:
            begin = max(0, int((t - base) * RATE))
            end = min(len(s), begin + int(within * RATE))
            at = next((i for i in range(begin, end) if abs(s[i]) > AUDIBLE), None)
            out.append(None if at is None else (base + at / RATE - t) * 1000)
        return out

    def first_sound(self):
        s = self.samples()
        at = next((i for i, v in enumerate(s) if abs(v) > AUDIBLE), None)
        return None if at is None else self.start_time() + at / RATE


def summary(name, latencies):
    heard = [v for v in latencies if v is not None]
    if not heard:
        return f"{name}: nothing heard of {len(latencies)}"
    return (f"{name}: {len(heard)}/{len(latencies)} heard, median {statistics.median(heard):.1f} ms, "
            f"p95 {percentile(heard, 0.95):.1f} ms, min {min(heard):.1f} ms")


def toy_run(kind, args, tools):
    workdir = tempfile.mkdtemp(prefix="kelpo-wine-sound-")
    try:
        with SoundServer(kind, workdir=workdir) as server, XSession(1024, 768) as x:
            env = dict(x.env, **{k: server.env[k] for k in (
                "XDG_RUNTIME_DIR", "HOME", "XDG_CONFIG_HOME", "DBUS_SESSION_BUS_ADDRESS")})
            env.update(WINEPREFIX=os.path.join(workdir, "prefix"), WINEARCH="win64",
                       WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
            subprocess.run(["wineboot", "-i"], env=env, capture_output=True)
            subprocess.run(["wineserver", "-w"], env=env)
            # Without a window manager, Wine's managed windows stall at destruction.
            subprocess.run(["wine", "reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v",
                            "Managed", "/d", "N", "/f"], env=env, capture_output=True)
            subprocess.run(["wineserver", "-w"], env=env)
            recording = Recording(server, workdir, tools["MONITOR_RECORDER"])
            started = time.monotonic()
            toy = subprocess.Popen(["wine", args.kelpo_exe], env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
            try:
                first = wait_until(recording.first_sound, 60, "the cat's voice")
                time.sleep(2.5)  # the cat's voice (1.6 s) plays out
                out = subprocess.run([tools["KEY_INJECTOR"], str(args.keys), *map(str, PACE_MS),
                                      "7"], env=env, capture_output=True, text=True,
                                     check=True).stdout
                keys = [int(line.split()[0]) / 1e9 for line in out.splitlines() if line.strip()]
                time.sleep(3.0)
                # What Wine asks of the server for one sound: a key, and its stream listed.
                subprocess.run(["xdotool", "key", "a"], env=env)
                streams = wait_until(lambda: "Sink Input" in (s := subprocess.run(
                    ["pactl", "list", "sink-inputs"], env=server.env, capture_output=True,
                    text=True).stdout) and s, 5, "the key's stream")
                time.sleep(3.0)
                subprocess.run(["xdotool", "key", "Escape"], env=env)
                toy.wait(timeout=20)
            finally:
                if toy.poll() is None:
                    toy.kill()
                    toy.wait()
                subprocess.run(["wineserver", "-k"], env=env)
            recording.stop()
            # pactl's lines for the stream's sample format ("Sample ..."), its latencies and name.
            wanted = ("Sample ", "Buffer Latency", "Sink Latency", "media.name")
            stream = "; ".join(line.strip() for line in streams.splitlines()
                               if line.strip().startswith(wanted))
            return recording.onsets_after(keys), first - started, stream
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


def new_stream_run(kind, count):
    """paplay of a 60 ms click, one process and stream per sound."""
    workdir = tempfile.mkdtemp(prefix="kelpo-new-stream-")
    try:
        rate, n = 22050, 22050 * 60 // 1000
        pcm = bytes(int(128 + 100 * math.sin(k * 2 * math.pi * 1000 / rate)) for k in range(n))
        click = os.path.join(workdir, "click.wav")
        with open(click, "wb") as f:
            f.write(b"RIFF" + struct.pack("<I", 36 + n) + b"WAVEfmt " +
                    struct.pack("<IHHIIHH", 16, 1, 1, rate, rate, 1, 8) + b"data" +
                    struct.pack("<I", n) + pcm)
        with SoundServer(kind, workdir=workdir) as server:
            recording = Recording(server, workdir, tools["MONITOR_RECORDER"])
            time.sleep(0.5)
            starts = []
            for _ in range(count):
                starts.append(time.monotonic())
                subprocess.run(["paplay", click], env=server.env, check=True)
                time.sleep(0.4)
            time.sleep(0.5)
            recording.stop()
            return recording.onsets_after(starts)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--build-win", default=os.path.join(ROOT, "build-win"))
    parser.add_argument("--keys", type=int, default=20)
    parser.add_argument("--servers", default="pulseaudio,pipewire")
    args = parser.parse_args()
    args.kelpo_exe = os.path.join(args.build_win, "kelpo.exe")
    try:
        from soundserver import SoundServer, wait_until  # noqa: E402
        from xsession import XSession  # noqa: E402
    except ImportError as e:
        sys.exit(f"the sound-server tools of tests/sound are missing ({e})")
    tools = {name: os.path.join(args.build, "tests", "sound", program) for name, program in
             (("MONITOR_RECORDER", "monitor_recorder"), ("KEY_INJECTOR", "key_injector"))}
    for path in list(tools.values()) + [args.kelpo_exe]:
        if not os.path.exists(path):
            sys.exit(f"{path} is not built")
    with open("/proc/loadavg") as f:
        print("load average at the start:", " ".join(f.read().split()[:3]))
    for kind in args.servers.split(","):
        latencies, first, stream = toy_run(kind, args, tools)
        print(summary(f"{kind}: kelpo.exe under Wine, key to sound", latencies))
        print(f"{kind}: start to the cat's voice {first * 1000:.0f} ms; a key's stream: {stream}")
        print(summary(f"{kind}: paplay, a new stream per sound, start to sound",
                      new_stream_run(kind, args.keys)))
