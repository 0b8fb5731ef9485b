#!/usr/bin/python3
"""Runs the toy beside a bare SDL2 fill program and a bare Xlib fill program (the floor) on one
virtual X screen, in turns, and prints the medians side by side with their ratios. With a Windows
build, runs kelpo.exe and a bare Win32 FillRect program under Wine on the same screen too.

    bench/paint_compare.py [--build DIR] [--build-win DIR] [--before PATH] [--before-win PATH]
                           [--rounds N] [--keys N] [--storm N] [--size WxH] [--depth N]
                           [--audio DRIVER]

Every figure comes from bench/paint_probe (built with the benchmarks), which watches what the X
server draws for each program: start to the first complete frame, key to complete repaint (median
and 95th percentile, one key at a time), the program's and the X server's CPU per key over a storm
of keys, and the program's resident memory. --before adds another build of the toy (say, of an
older commit) to the same turns, for an honest before and after.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def loadavg():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def start_xvfb(size, depth):
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                             f"{size}x{depth}", "-noreset", "-nolisten", "tcp"],
                            pass_fds=[write_end],
                            stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        display = ":" + f.readline().strip()
    return xvfb, display


def probe(args, env, xvfb_pid, command, keys, storm):
    cmd = [os.path.join(args.build, "bench", "paint_probe"), "--keys", str(keys), "--storm",
           str(storm), "--server-pid", str(xvfb_pid), "--"] + command
    out = subprocess.run(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                         text=True, timeout=600)
    if out.returncode != 0 or not out.stdout.strip():
        print(f"  {' '.join(command)}: the probe failed (exit {out.returncode})", file=sys.stderr)
        return None
    return json.loads(out.stdout.strip().splitlines()[-1])


def median(results, key):
    values = [r[key] for r in results if r]
    return statistics.median(values) if values else float("nan")


ROWS = [
    ("start to first complete frame", "first_frame_ms", "ms"),
    ("key to repaint, p50", "p50_ms", "ms"),
    ("key to repaint, p95", "p95_ms", "ms"),
    ("program CPU per key (storm)", "cpu_per_key_ms", "ms"),
    ("X server CPU per key (storm)", "server_cpu_per_key_ms", "ms"),
    ("resident memory after the storm", "rss_after_storm_mib", "MiB"),
]


def table(names, results, ratios, rows=ROWS):
    """A Markdown table: one column per program, then the ratios (a / b) asked for."""
    head = "| | " + " | ".join(names) + "".join(f" | {a} / {b}" for a, b in ratios) + " |"
    lines = [head, "|---" * (1 + len(names) + len(ratios)) + "|"]
    for label, key, unit in rows:
        m = {n: median(results[n], key) for n in names}
        cells = [f"{m[n]:.3g} {unit}" if m[n] < 10 else f"{m[n]:.1f} {unit}" for n in names]
        cells += [f"{m[a] / m[b]:.2f}×" if m[b] else "–" for a, b in ratios]
        lines.append(f"| {label} | " + " | ".join(cells) + " |")
    return "\n".join(lines)


def run_turns(args, env_for, xvfb_pid, programs, keys, storm):
    results = {name: [] for name, _ in programs}
    for round_ in range(args.rounds):
        for name, command in programs:
            r = probe(args, env_for(name), xvfb_pid, command, keys, storm)
            results[name].append(r)
            if r:
                print(f"  round {round_ + 1} {name}: first {r['first_frame_ms']:.1f} ms, "
                      f"p50 {r['p50_ms']:.2f} ms, p95 {r['p95_ms']:.2f} ms, "
                      f"CPU/key {r['cpu_per_key_ms']:.3f} ms, "
                      f"server/key {r['server_cpu_per_key_ms']:.3f} ms, "
                      f"RSS {r['rss_after_storm_mib']:.1f} MiB, missed {r['missed']}+"
                      f"{r['storm_missed']}", file=sys.stderr)
    return results


def wine_prefix(work, env):
    env.update(WINEPREFIX=os.path.join(work, "prefix"), WINEARCH="win64", WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=")
    subprocess.run(["wineboot", "-i"], env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=300)
    subprocess.run(["wineserver", "-w"], env=env, timeout=300)
    # Without a window manager, Wine's managed windows make window destruction stall for 2 s.
    subprocess.run(["wine", "reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed", "/d",
                    "N", "/f"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=120)
    subprocess.run(["wineserver", "-w"], env=env, timeout=300)


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--build", default=os.path.join(ROOT, "build"))
    p.add_argument("--build-win", default=os.path.join(ROOT, "build-win"))
    p.add_argument("--before", help="another build of the toy to run in the same turns")
    p.add_argument("--before-win", help="another kelpo.exe to run in the same turns under Wine")
    p.add_argument("--rounds", type=int, default=3)
    p.add_argument("--keys", type=int, default=100)
    p.add_argument("--storm", type=int, default=300)
    p.add_argument("--size", default="1920x1080")
    p.add_argument("--depth", type=int, default=24, help="the X screen's depth: 16, 24 or 30")
    p.add_argument("--audio", help="SDL_AUDIODRIVER for the toy (default: whatever the machine has)")
    p.add_argument("--no-wine", action="store_true")
    args = p.parse_args()
    args.build = os.path.abspath(args.build)

    print(f"load average before: {loadavg()} ({os.cpu_count()} cores)")
    xvfb, display = start_xvfb(args.size, args.depth)
    work = tempfile.mkdtemp(prefix="kelpo-bench.")
    try:
        base_env = dict(os.environ, DISPLAY=display)

        def env_for(name):
            env = dict(base_env)
            if name.startswith("kelpo") and args.audio:
                env["SDL_AUDIODRIVER"] = args.audio
            return env

        programs = [("kelpo", [os.path.join(args.build, "kelpo")])]
        if args.before:
            programs.append(("kelpo before", [os.path.abspath(args.before)]))
        programs += [("bare SDL2", [os.path.join(args.build, "bench", "bare_sdl_fill")]),
                     ("floor (bare Xlib)", [os.path.join(args.build, "bench", "bare_xlib_fill")])]
        print(f"{args.size}x{args.depth} under Xvfb, {args.rounds} rounds, {args.keys} keys one at a time, "
              f"storms of {args.storm}; medians over the rounds", flush=True)
        results = run_turns(args, env_for, xvfb.pid, programs, args.keys, args.storm)
        names = [n for n, _ in programs]
        ratios = [("kelpo", "floor (bare Xlib)"), ("kelpo", "bare SDL2")]
        if args.before:
            ratios.append(("kelpo", "kelpo before"))
        print(table(names, results, ratios))

        exe = os.path.join(args.build_win, "kelpo.exe")
        bare = os.path.join(args.build_win, "bench", "bare_win32_fill.exe")
        if not args.no_wine and shutil.which("wine") and os.path.exists(exe) and os.path.exists(bare):
            env = dict(base_env, HOME=os.path.join(work, "home"))
            os.makedirs(env["HOME"])
            wine_prefix(work, env)
            wine = [("kelpo.exe", ["wine", exe])]
            if args.before_win:
                wine.append(("kelpo.exe before", ["wine", os.path.abspath(args.before_win)]))
            wine.append(("bare Win32", ["wine", bare]))
            keys, storm = max(args.keys // 2, 10), max(args.storm // 2, 10)
            print(f"\nUnder Wine on the same screen: {keys} keys one at a time, storms of {storm}",
                  flush=True)
            wresults = run_turns(args, lambda _: env, xvfb.pid, wine, keys, storm)
            subprocess.run(["wineserver", "-k"], env=env, timeout=60)
            wnames = [n for n, _ in wine]
            wratios = [("kelpo.exe", "bare Win32")]
            if args.before_win:
                wratios.append(("kelpo.exe", "kelpo.exe before"))
            print(table(wnames, wresults, wratios, [r for r in ROWS if r[1] != "first_frame_ms"]))
        elif not args.no_wine:
            print("\n(no Windows build with bench/bare_win32_fill.exe in "
                  f"{args.build_win}, or no Wine: the Wine rows are left out)")
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)
    print(f"load average after: {loadavg()}")


if __name__ == "__main__":
    main()
