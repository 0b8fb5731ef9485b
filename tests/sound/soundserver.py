"""A real sound server of a test's own, with null sinks, and what the sound tests and the benchmark
do with it.

Each SoundServer runs in its own XDG_RUNTIME_DIR, HOME and D-Bus session bus, so it never meets
the machine's own server or another test's: "pipewire" is PipeWire with WirePlumber and
pipewire-pulse (the stack a GNOME desktop runs), "pulseaudio" is PulseAudio on its own. Both speak
the PulseAudio protocol, so one set of pactl commands makes the sinks, switches the default and
restarts the server. Every sink is signed 16-bit mono at 48 kHz, the format the toy asks for: what
its monitor records is what the toy played, sample for sample.

Everything waits by polling with a deadline, never by a fixed sleep; every process started here
is ended by its own PID.
"""

import os
import shutil
import signal
import subprocess
import tempfile
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from xsession import dbus_escape, own_desktop  # noqa: E402
from xsession import wait_until  # noqa: E402,F401  (also for this module's users)

RATE = 48000
SINK_FORMAT = ["format=s16le", f"rate={RATE}", "channels=1"]
KINDS = ("pipewire", "pulseaudio")




def _stop(process, timeout=10):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class SoundServer:
    def __init__(self, kind, workdir=None, sinks=("kelpo_a",)):
        if kind not in KINDS:
            raise ValueError(f"no sound server called {kind!r}: {KINDS}")
        self.kind = kind
        self.own_workdir = workdir is None
        self.workdir = workdir or tempfile.mkdtemp(prefix=f"kelpo-{kind}-")
        # HOME, the XDG folders, the runtime folder (mode 0700) and TMPDIR in the work folder,
        # and none of the host's sound server, session bus or desktop.
        self.env = own_desktop(self.workdir)
        self.runtime = self.env["XDG_RUNTIME_DIR"]
        self.logs = []
        self.bus = None
        self.daemons = {}  # name -> Popen
        try:
            self._start_bus()
            self.start()
            for sink in sinks:
                self.add_sink(sink)
            if sinks:
                self.set_default(sinks[0])
        except BaseException:
            self.close()  # nothing started may outlive a server that did not come up
            raise

    # -- processes ---------------------------------------------------------------------------

    def _log(self, name):
        path = os.path.join(self.workdir, f"{name}-{len(self.logs)}.log")
        self.logs.append(path)
        return open(path, "w")

    def _spawn(self, name, args):
        with self._log(name) as log:
            p = subprocess.Popen(args, env=self.env, stdin=subprocess.DEVNULL,
                                 stdout=log, stderr=subprocess.STDOUT)
        p.log_path = log.name
        self.daemons[name] = p
        return p

    def _start_bus(self):
        read_end, write_end = os.pipe()
        with self._log("dbus") as log:
            self.bus = subprocess.Popen(
                ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                 f"--print-address={write_end}",
                 # In the work folder: the session configuration's own is in /tmp.
                 "--address=unix:path=" + dbus_escape(os.path.join(self.workdir, "bus"))],
                pass_fds=[write_end], env=self.env, stdout=log, stderr=subprocess.STDOUT)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            address = f.readline().strip()
        if not address:
            raise RuntimeError("dbus-daemon did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def start(self):
        """Starts the server (again) and waits until it answers."""
        # pipewire-pulse looks for its folder, then makes it, and gives up if it appeared in
        # between: pactl, polling below while a loaded machine is slow to start the server, makes
        # the same folder. Made here first, it is only looked for.
        os.makedirs(os.path.join(self.runtime, "pulse"), mode=0o700, exist_ok=True)
        if self.kind == "pipewire":
            if "pipewire" not in self.daemons or self.daemons["pipewire"].poll() is not None:
                self._spawn("pipewire", ["pipewire"])
                wait_until(lambda: os.path.exists(os.path.join(self.runtime, "pipewire-0")), 20,
                           "the PipeWire socket")
                self._spawn("wireplumber", ["wireplumber"])
            self._spawn("pipewire-pulse", ["pipewire-pulse"])
        else:
            # -n: none of the machine's default.pa, whose modules look for sound cards.
            self._spawn("pulseaudio", ["pulseaudio", "-n", "--daemonize=no",
                                       "--exit-idle-time=-1", "--log-target=stderr",
                                       "-L", "module-native-protocol-unix",
                                       "-L", "module-always-sink"])
        wait_until(lambda: self._answers(), 20, f"{self.kind} to answer")

    def _answers(self):
        for name, p in self.daemons.items():
            if p.poll() is not None:
                with open(p.log_path) as log:
                    last = log.read().strip().splitlines()[-3:]
                raise RuntimeError(f"{name} ended with {p.returncode}: " +
                                   (" / ".join(last) or "it said nothing"))
        return self.pactl("info", check=False) is not None

    @property
    def pulse_daemon(self):
        """The process that serves the PulseAudio protocol."""
        return self.daemons["pipewire-pulse" if self.kind == "pipewire" else "pulseaudio"]

    def stop_pulse_daemon(self):
        """Ends the process that serves the PulseAudio protocol: every client loses its
        connection. PipeWire itself keeps running, as when a desktop restarts pipewire-pulse."""
        _stop(self.pulse_daemon)

    @property
    def serving(self):
        """The processes a player's sound goes through: on PipeWire the graph and pipewire-pulse
        (the toy plays into the graph, its recorder listens through pipewire-pulse), on PulseAudio
        the one server."""
        if self.kind == "pipewire":
            return [self.daemons["pipewire"], self.daemons["pipewire-pulse"]]
        return [self.daemons["pulseaudio"]]

    def freeze(self):
        """Stops the serving processes (SIGSTOP): a server that accepts and never answers."""
        for p in self.serving:
            p.send_signal(signal.SIGSTOP)

    def thaw(self):
        for p in self.serving:
            if p.poll() is None:
                p.send_signal(signal.SIGCONT)

    def stop_server(self):
        """Ends the whole server under its clients: on PipeWire the graph with its session manager
        and pipewire-pulse."""
        self.stop_pulse_daemon()
        if self.kind == "pipewire":
            _stop(self.daemons["wireplumber"])
            _stop(self.daemons["pipewire"])

    def restart(self, sinks=("kelpo_a",), meanwhile=None):
        """The server ended under its clients and started again, with the same sinks (on
        PipeWire pipewire-pulse made the null sinks, and they went with it). `meanwhile` is
        called once the server answers, before the sinks are made: a restarted desktop's server
        too answers a moment before its session manager has made the sinks."""
        self.stop_server()
        self.start()
        if meanwhile:
            meanwhile()
        for sink in sinks:
            self.add_sink(sink)
        self.set_default(sinks[0])

    def close(self):
        self.thaw()  # a test may have stopped them
        for p in reversed(list(self.daemons.values())):
            _stop(p)
        if self.bus:
            _stop(self.bus)
        if self.own_workdir and not os.environ.get("KELPO_E2E_KEEP"):
            shutil.rmtree(self.workdir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # -- the server's state through pactl ------------------------------------------------------

    def pactl(self, *args, check=True):
        r = subprocess.run(["pactl", *args], env=self.env, capture_output=True, text=True,
                           timeout=20)
        if r.returncode != 0:
            if check:
                raise RuntimeError(f"pactl {' '.join(args)}: {r.stderr.strip() or r.returncode}")
            return None
        return r.stdout

    def sinks(self):
        out = self.pactl("list", "short", "sinks", check=False) or ""
        return [line.split("\t")[1] for line in out.splitlines() if "\t" in line]

    def add_sink(self, name, channel_map=None, rate=RATE):
        """A null sink; mono at 48 kHz unless given a channel map (comma-separated position
        names, one a channel) and a rate."""
        sink_format = SINK_FORMAT if channel_map is None else [
            "format=s16le", f"rate={rate}", f"channels={len(channel_map.split(','))}",
            f"channel_map={channel_map}"]
        self.pactl("load-module", "module-null-sink", f"sink_name={name}", *sink_format,
                   f"sink_properties=device.description={name}")
        wait_until(lambda: name in self.sinks(), 20, f"the sink {name}")

    def remove_sink(self, name):
        if name not in self.sinks():
            return
        out = self.pactl("list", "short", "modules")
        for line in out.splitlines():
            fields = line.split("\t")
            if len(fields) > 2 and "module-null-sink" in fields[1] and f"sink_name={name}" in fields[2]:
                self.pactl("unload-module", fields[0])
        wait_until(lambda: name not in self.sinks(), 20, f"the sink {name} gone")

    def set_default(self, name):
        # pipewire-pulse answers "Not supported" until WirePlumber has made the metadata that holds
        # the default sink, a moment after the server first answers: asked again until taken.
        refused = []

        def taken():
            r = subprocess.run(["pactl", "set-default-sink", name], env=self.env,
                               capture_output=True, text=True, timeout=20)
            refused[:] = [r.stderr.strip() or str(r.returncode)] if r.returncode else []
            return r.returncode == 0
        try:
            wait_until(taken, 20, f"{name} taken as the default sink", interval=0.1)
        except AssertionError as late:
            raise RuntimeError(f"{late}: pactl set-default-sink {name}: {refused[0]}") from None
        wait_until(lambda: self.default_sink() == name, 20, f"{name} as the default sink")

    def default_sink(self):
        out = self.pactl("info", check=False) or ""
        for line in out.splitlines():
            if line.startswith("Default Sink:"):
                return line.split(":", 1)[1].strip()
        return None

    def playing_streams(self):
        """The PulseAudio clients' playback streams: [(sink index, client name)]."""
        out = self.pactl("list", "short", "sink-inputs", check=False) or ""
        return [line.split("\t")[1:3] for line in out.splitlines() if "\t" in line]

    def version(self):
        out = self.pactl("info", check=False) or ""
        for line in out.splitlines():
            if line.startswith("Server Name:") or line.startswith("Server Version:"):
                yield line.split(":", 1)[1].strip()

    def describe(self):
        return " ".join(self.version())


def server_available(kind):
    needed = {"pipewire": ["pipewire", "wireplumber", "pipewire-pulse"],
              "pulseaudio": ["pulseaudio"]}[kind] + ["pactl", "dbus-daemon"]
    return all(shutil.which(p) for p in needed)
