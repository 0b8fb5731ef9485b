"""A virtual X server of a test's own, and what the end-to-end tests do with it.

Each XSession starts Xvfb with -noreset (a reset between separate xdotool calls makes the pointer
jump) on the first free display number, which Xvfb picks and reports itself through -displayfd.
Everything waits by polling for what it expects, with a deadline, never by a fixed sleep.
"""

import array
import collections
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

IMPORT = "/usr/bin/import"  # ImageMagick, by its full path: PATH may hold a stand-in
CONVERT = "/usr/bin/convert"

# What the host's own desktop session hands its programs, and a test's programs must not take from
# it: its displays, session bus, sound server and input method, its desktop's name, its settings,
# themes and locale. A test's programs get folders and settings of their own (own_desktop) instead.
HOST_DESKTOP = {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS",
                "XMODIFIERS", "DESKTOP_SESSION", "SESSION_MANAGER", "SWAYSOCK", "I3SOCK",
                "LANGUAGE", "TMPDIR"}
HOST_DESKTOP_PREFIXES = ("XDG_", "SDL_", "PULSE_", "PIPEWIRE_", "XCURSOR_", "GTK_", "GDK_",
                         "QT_", "KDE_", "GNOME_", "GSETTINGS_", "IBUS_", "WLR_", "LC_",
                         "XKB_", "WINE")
CURSOR_THEME, CURSOR_SIZE = "Adwaita", "24"  # adwaita-icon-theme, whatever the host's default


def own_desktop(folder, base=None):
    """The environment `base` (os.environ by default) without the host's desktop in it, for
    programs whose every file goes under `folder`: HOME with its XDG folders (made here), a
    runtime folder of mode 0700, TMPDIR; the system's own configuration folders, the C locale and
    the cursor theme set. PulseAudio's clients are told not to start a server of their own."""
    env = {k: v for k, v in (os.environ if base is None else base).items()
           if k not in HOST_DESKTOP and not k.startswith(HOST_DESKTOP_PREFIXES)}
    home = os.path.join(folder, "home")
    env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"),
               XDG_DATA_HOME=os.path.join(home, ".local", "share"),
               XDG_STATE_HOME=os.path.join(home, ".local", "state"),
               XDG_RUNTIME_DIR=os.path.join(folder, "runtime"), TMPDIR=os.path.join(folder, "tmp"),
               XDG_CONFIG_DIRS="/etc/xdg", XDG_DATA_DIRS="/usr/local/share:/usr/share",
               LANG="C.UTF-8", XCURSOR_THEME=CURSOR_THEME, XCURSOR_SIZE=CURSOR_SIZE)
    for name in ("XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                 "TMPDIR"):
        os.makedirs(env[name], exist_ok=True)
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
    pulse = os.path.join(env["XDG_CONFIG_HOME"], "pulse")
    os.makedirs(pulse, exist_ok=True)
    with open(os.path.join(pulse, "client.conf"), "w") as f:
        f.write("autospawn = no\n")
    return env


def tool(name):
    """Path of a helper program the build made, passed in by CTest through the environment."""
    path = os.environ.get(name)
    if not path or not os.path.exists(path):
        raise RuntimeError(f"{name} does not name a built program (got {path!r})")
    return path


def wait_until(predicate, timeout, what, interval=0.02):
    """Polls until predicate() returns something true and returns it; fails naming `what`."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


class Screenshot:
    """The screen's pixels, one 32-bit value each (red in the low byte), so that counting and
    comparing run in C rather than pixel by pixel in Python."""

    def __init__(self, width, height, rgba):
        self.width, self.height = width, height
        self.pixels = array.array("I", rgba)
        if sys.byteorder != "little":
            self.pixels.byteswap()
        self._rgba = rgba

    @staticmethod
    def value(colour):
        r, g, b = colour
        return r | (g << 8) | (b << 16) | (0xFF << 24)

    def pixel(self, x, y):
        v = self.pixels[y * self.width + x]
        return v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF

    def colours(self):
        """Pixels of every colour on screen, as {(r, g, b): count}."""
        counts = collections.Counter(self.pixels)
        return {(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF): n for v, n in counts.items()}

    def count(self, colour, box=None):
        """Pixels of exactly this colour, on the whole screen or inside box (l, t, r, b)."""
        v = self.value(colour)
        if box is None:
            return self.pixels.count(v)
        left, top, right, bottom = (max(0, box[0]), max(0, box[1]), min(self.width, box[2]),
                                    min(self.height, box[3]))
        return sum(self.pixels[y * self.width + left:y * self.width + right].count(v)
                   for y in range(top, bottom))

    def count_outside(self, colour, box):
        """Pixels of another colour than `colour` outside the box (left, top, right, bottom)."""
        inside = self.count(colour, box)
        left, top, right, bottom = (max(0, box[0]), max(0, box[1]), min(self.width, box[2]),
                                    min(self.height, box[3]))
        box_area = max(0, right - left) * max(0, bottom - top)
        return (self.width * self.height - box_area) - (self.count(colour) - inside)

    def box_other_than(self, colour):
        """The smallest box (left, top, right, bottom) holding every pixel of another colour than
        `colour`, or None when the whole screen has that colour."""
        v = self.value(colour)
        plain = array.array("I", [v]) * self.width
        w = self.width
        rows = [y for y in range(self.height) if self.pixels[y * w:(y + 1) * w] != plain]
        if not rows:
            return None
        left, right = w, 0
        for y in rows:
            row = self.pixels[y * w:(y + 1) * w]
            first = next(x for x in range(w) if row[x] != v)
            last = next(x for x in range(w - 1, -1, -1) if row[x] != v)
            left, right = min(left, first), max(right, last + 1)
        return left, rows[0], right, rows[-1] + 1

    def region(self, left, top, width, height):
        """The pixel values of a box, row after row, as one array."""
        out = array.array("I")
        for y in range(top, top + height):
            out.extend(self.pixels[y * self.width + left:y * self.width + left + width])
        return out

    def crop(self, left, top, width, height):
        """The part of the screenshot inside a box, as a screenshot of its own."""
        part = Screenshot.__new__(Screenshot)
        part.width, part.height = width, height
        part.pixels = self.region(left, top, width, height)
        little = array.array("I", part.pixels)
        if sys.byteorder != "little":
            little.byteswap()
        part._rgba = little.tobytes()
        return part

    def save_png(self, path):
        subprocess.run([CONVERT, "-size", f"{self.width}x{self.height}", "-depth", "8",
                        "rgba:-", path], input=self._rgba, check=True)


def ppm_pixels(data):
    """(width, height, RGB bytes, three a pixel) of a binary PPM (P6, maxval 255); a ValueError
    saying what is wrong with anything else."""
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if pos >= len(data):
            raise ValueError("PPM cut short in its header")
        if data[pos:pos + 1] == b"#":
            line_end = data.find(b"\n", pos)
            pos = line_end if line_end >= 0 else len(data)
            continue
        end = pos
        while end < len(data) and not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    pos += 1
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError("not an 8-bit binary PPM")
    width, height = int(fields[1]), int(fields[2])
    rgb = data[pos:pos + 3 * width * height]
    if len(rgb) != 3 * width * height:
        raise ValueError("PPM cut short")
    return width, height, rgb


def dbus_escape(value):
    """`value` as a D-Bus address takes it: every byte but ASCII letters, digits and -_/.* as %XX
    (a folder with a space in its name)."""
    return "".join(chr(b) if b < 128 and (chr(b).isalnum() or chr(b) in "-_/.*") else f"%{b:02x}"
                   for b in value.encode())


def default_signals():
    """Run in a started program before its exec (preexec_fn): SIGINT and SIGTERM back to their
    default. A program started from a background job inherits SIGINT ignored, and SDL then
    leaves it so."""
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    signal.signal(signal.SIGTERM, signal.SIG_DFL)


def wait_exit(process, timeout):
    """Waits for the process to end and returns (exit code, seconds it took); fails when it has
    not ended within `timeout` seconds."""
    start = time.monotonic()
    try:
        code = process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        raise AssertionError(f"process did not exit within {timeout} s")
    return code, time.monotonic() - start


def socket_file(path):
    """Which file is at `path` (inode and time it was made), or None: a server that takes a
    display number over makes its socket file anew."""
    try:
        st = os.stat(path)
    except FileNotFoundError:
        return None
    return st.st_ino, st.st_mtime_ns


def stderr_of(process):
    """What a program started by a session's start() has written on its stderr (a log file)."""
    with open(process.stderr_path) as f:
        return f.read()


class XSession:
    def __init__(self, width, height, depth=24):
        self.width, self.height, self.depth = width, height, depth
        self.workdir = tempfile.mkdtemp(prefix="kelpo-e2e-")
        self.processes = []
        read_end, write_end = os.pipe()
        with open(os.path.join(self.workdir, "xvfb.log"), "w") as log:
            self.xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x{depth}",
                 "-noreset", "-nolisten", "tcp"],
                pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=log)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()  # written once the server accepts clients
        if not number:
            self.xvfb.wait()
            with open(os.path.join(self.workdir, "xvfb.log")) as log:
                said = log.read().strip()[-2000:]
            shutil.rmtree(self.workdir, ignore_errors=True)
            raise RuntimeError("Xvfb did not start: " + (said or f"exit code {self.xvfb.returncode}"))
        self.display = ":" + number
        self.socket = f"/tmp/.X11-unix/X{number}"
        self.socket_made = socket_file(self.socket)
        # The tests capture audio on SDL's disk driver when they ask for it, never a real device:
        # own_desktop drops every SDL_ variable.
        self.env = own_desktop(self.workdir)
        self.env["DISPLAY"] = self.display
        # No session bus of the caller's. Without an address, SDL's D-Bus start (with dbus-x11
        # installed) autolaunches a bus over this X display: a dbus-launch and a dbus-daemon that
        # outlive the test, and a start that hangs in dbus-launch when the server does not answer.
        # An address where nothing listens fails at once; a test that needs a bus passes its own.
        self.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + dbus_escape(
            os.path.join(self.workdir, "no-bus"))

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        for p in self.processes:
            if p.poll() is None:
                p.kill()
            p.wait()
            if p.stdout:
                p.stdout.close()
        if self.xvfb.poll() is None:
            self.xvfb.send_signal(signal.SIGCONT)  # a test may have stopped it
        self.xvfb.terminate()
        try:
            self.xvfb.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.xvfb.kill()
            self.xvfb.wait()
        # Killed (by a test, or above), the server could not remove its socket file from /tmp.
        # The next server of that number would replace it; the last one would stay. Removed
        # unless another server has taken the number since and made its own.
        if self.xvfb.returncode == -signal.SIGKILL and self.socket_made and \
                socket_file(self.socket) == self.socket_made:
            try:
                os.unlink(self.socket)
            except FileNotFoundError:
                pass
        if os.environ.get("KELPO_E2E_KEEP"):
            print("kept", self.workdir)
        else:
            shutil.rmtree(self.workdir, ignore_errors=True)

    def start(self, args, extra_env=None, stdout=subprocess.PIPE):
        """Starts a program on this display; its stderr goes to a file, see stderr_of()."""
        env = dict(self.env)
        env.update(extra_env or {})
        log_path = os.path.join(self.workdir, f"stderr-{len(self.processes)}.log")
        with open(log_path, "w") as log:
            p = subprocess.Popen(args, env=env, stdout=stdout, stderr=log, text=True,
                                 preexec_fn=default_signals)
        p.stderr_path = log_path
        self.processes.append(p)
        return p

    stderr_of = staticmethod(stderr_of)

    def start_session_bus(self):
        """A D-Bus session bus of the session's own, its socket in the work folder (a bus on the
        system's session configuration puts it in /tmp, where a killed daemon leaves it); the
        session's programs use it from then on. Returns its address."""
        path = os.path.join(self.workdir, "bus")
        address = "unix:path=" + dbus_escape(path)
        self.start(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                    "--address=" + address], stdout=subprocess.DEVNULL)
        wait_until(lambda: os.path.exists(path), 10, "the session bus")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        return address

    def run(self, *args, check=True):
        return subprocess.run(list(args), env=self.env, check=check, capture_output=True,
                              text=True).stdout

    def xdotool(self, *args):
        return self.run("xdotool", *[str(a) for a in args])

    def pointer(self):
        values = dict(line.split("=", 1)
                      for line in self.xdotool("getmouselocation", "--shell").split())
        return int(values["X"]), int(values["Y"])

    def screenshot(self):
        # ImageMagick scales channels of other widths than 8 bits by 255/1024 and the like (a
        # 30-bit white comes out 254): the probe scales them to the nearest 8-bit value.
        if self.depth in (16, 30):
            rgba = subprocess.run([tool("E2E_X11_PROBE"), "screenshot"], env=self.env, check=True,
                                  capture_output=True).stdout
        else:
            rgba = subprocess.run([IMPORT, "-display", self.display, "-window", "root",
                                   "-depth", "8", "rgba:-"], check=True,
                                  capture_output=True).stdout
        if len(rgba) != 4 * self.width * self.height:
            raise AssertionError(f"screenshot has {len(rgba)} bytes for {self.width}x{self.height}")
        return Screenshot(self.width, self.height, rgba)

    def windows_of(self, pid):
        """X ids of the top-level windows whose _NET_WM_PID is `pid`, mapped or not."""
        out = self.run("xdotool", "search", "--pid", str(pid), check=False)
        return [int(w) for w in out.split()]

    wait_exit = staticmethod(wait_exit)

    def set_monitors(self, monitors):
        """Splits the X screen into RandR monitors, [(name, left, width, height, primary)]: the
        first takes over the server's one output, the others show through none."""
        for i, (name, left, width, height, primary) in enumerate(monitors):
            # The millimetres only make the geometry valid; 96 dpi.
            geometry = f"{width}/{width * 254 // 960}x{height}/{height * 254 // 960}+{left}+0"
            self.run("xrandr", "--setmonitor", ("*" if primary else "") + name, geometry,
                     "screen" if i == 0 else "none")
        listed = self.run("xrandr", "--listmonitors")
        if f"Monitors: {len(monitors)}" not in listed:
            raise RuntimeError("the monitors were not set: " + listed)

    def remove_monitors(self, *names):
        for name in names:
            self.run("xrandr", "--delmonitor", name)

    def set_resolution(self, width, height):
        """Switches the X screen to width x height, within the size Xvfb started with; Xvfb takes
        any mode, whatever its timings."""
        name = f"{width}x{height}_e2e"
        if name not in self.run("xrandr"):
            self.run("xrandr", "--newmode", name, "60", str(width), str(width + 8),
                     str(width + 16), str(width + 24), str(height), str(height + 1),
                     str(height + 2), str(height + 3))
            self.run("xrandr", "--addmode", "screen", name)
        self.run("xrandr", "--output", "screen", "--mode", name)
        self.width, self.height = width, height

    def start_desktop(self, programs):
        """Starts a window manager and its panel ([[program, args...]]) and waits until the
        window manager has taken the screen (EWMH check window on the root) and a panel is drawn
        (the screen is no longer one colour); returns that screenshot."""
        for args in programs:
            self.start(args, stdout=subprocess.DEVNULL)
        wait_until(lambda: "window id" in self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK",
                                                   check=False), 10, "the window manager")

        def panel_drawn():
            shot = self.screenshot()
            return shot if shot.box_other_than(shot.pixel(shot.width // 2,
                                                          shot.height // 2)) else None
        return wait_until(panel_drawn, 10, "the panel drawn")

    def pointer_moves_freely(self):
        """Warps the pointer to the screen's far corner and back: true when both land."""
        far = (self.width - 5, self.height - 5)
        self.xdotool("mousemove", *far)
        landed = self.pointer() == far
        self.xdotool("mousemove", 10, 10)
        return landed and self.pointer() == (10, 10)


def terminate(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)


class LineReader:
    """Collects a process's stdout lines on a thread, so tests can poll for the ones they expect."""

    def __init__(self, process):
        import threading
        self.lines = []
        self._lock = threading.Lock()
        self._thread = threading.Thread(target=self._read, args=(process.stdout,), daemon=True)
        self._thread.start()

    def _read(self, stream):
        for line in stream:
            with self._lock:
                self.lines.append(line.rstrip("\n"))

    def snapshot(self):
        with self._lock:
            return list(self.lines)

    def wait_for(self, predicate, timeout, what):
        return wait_until(lambda: [l for l in self.snapshot() if predicate(l)], timeout, what)

    def wait_count(self, predicate, count, timeout, what):
        return wait_until(
            lambda: (lambda m: m if len(m) >= count else None)(
                [l for l in self.snapshot() if predicate(l)]), timeout, what)
