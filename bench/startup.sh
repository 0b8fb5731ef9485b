#!/usr/bin/env bash
# Measures the real program under Xvfb: milliseconds from starting it to its first frame on
# screen, resident memory once it plays, and CPU while it waits for input.
#
#   bench/startup.sh [PROGRAM] [RUNS] [WIDTHxHEIGHT]
#
# PROGRAM defaults to build/kelpo, the test command's build. The program prints the
# CLOCK_MONOTONIC time of its first presented frame when KELPO_TRACE_FIRST_FRAME=1; the start is
# taken on the same clock just before the fork, so the figure includes fork, exec, dynamic loading
# and SDL's start-up. The program gets a session-bus address where nothing listens: SDL would
# otherwise autolaunch a bus over the benchmark's X display (with dbus-x11 installed) and leave it
# running.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=${1:-$here/../build/kelpo}
runs=${2:-20}
size=${3:-1920x1080}
[ -x "$program" ] || { echo "no program at $program (build it first)" >&2; exit 1; }

exec /usr/bin/python3 - "$program" "$runs" "$size" <<'EOF'
import os, signal, statistics, subprocess, sys, time

program, runs, size = sys.argv[1], int(sys.argv[2]), sys.argv[3]
ticks = os.sysconf("SC_CLK_TCK")

read_end, write_end = os.pipe()
xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{size}x24",
                         "-noreset", "-nolisten", "tcp"], pass_fds=[write_end],
                        stderr=subprocess.DEVNULL)
os.close(write_end)
with os.fdopen(read_end) as f:
    display = ":" + f.readline().strip()


def start(extra=None):
    env = dict(os.environ, DISPLAY=display, KELPO_TRACE_FIRST_FRAME="1",
               DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/kelpo-no-bus")
    env.update(extra or {})
    t0 = time.monotonic()
    p = subprocess.Popen([program], env=env, stderr=subprocess.PIPE, text=True)
    for line in p.stderr:
        if "first frame presented at" in line:
            return p, (float(line.split()[-1]) - t0) * 1000
    raise SystemExit(f"the program ended without a first frame (exit {p.wait()})")


def stop(p):
    p.kill()  # the X server drops the pointer grab of a client that goes away
    p.wait()


def status(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1]) / 1024


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / ticks


def settled(extra, label):
    p, _ = start(extra)
    time.sleep(1.0)  # the sounds are prepared on a thread of their own: let it finish
    rss, hwm = status(p.pid, "VmRSS"), status(p.pid, "VmHWM")
    before = cpu_seconds(p.pid)
    time.sleep(10.0)
    idle = cpu_seconds(p.pid) - before
    print(f"{label}: VmRSS {rss:.1f} MiB, VmHWM {hwm:.1f} MiB, "
          f"CPU over 10 s idle {idle * 1000:.0f} ms ({idle / 10 * 100:.2f} % of a core)")
    stop(p)


try:
    times = []
    for _ in range(runs):
        p, ms = start()
        times.append(ms)
        stop(p)
    times.sort()
    print(f"start to first frame at {size}, {runs} runs: median {statistics.median(times):.1f} ms, "
          f"min {times[0]:.1f} ms, max {times[-1]:.1f} ms")
    settled({}, "no sound device")
    settled({"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": "/dev/null"},
            "sound device (SDL's disk driver)")
finally:
    xvfb.terminate()
    xvfb.wait()
EOF
