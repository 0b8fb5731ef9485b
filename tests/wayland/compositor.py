"""Real Wayland compositors for the tests: sway 1.7 (wlroots) and mutter 43 (GNOME's compositor)
run headless, weston 10 and kwin 5.27 nested in an Xvfb of the session's own, each with Xwayland,
in private mount and network namespaces of their own.

Xwayland and mutter pick their X display number themselves from :0 up, and a test may run beside
other X servers; so each session gets its own /tmp (a tmpfs, with a root-owned /tmp/.X11-unix of
mode 1777) and its own loopback network (abstract X sockets live there). A sleeping process holds
the namespaces; every program of the session is started into them with nsenter. sway refuses to
run as root, and Xwayland admits only its owner's uid: the compositor and every client run as the
unprivileged uid below, with an XDG_RUNTIME_DIR of mode 0700 owned by it.

The session's work folder (under TMPDIR, the build folder's tmp/) is that uid's HOME and holds
everything it reads: the programs and scripts it runs are copied in, the sanitizers' suppressions
too, and their reports are copied out when the session closes. Inside the namespaces the folder
is bound at its own path, with a tmpfs over /tmp and over the first folder above it that the uid
may not enter (a clone in /root, mode 0700), so that it is reached wherever the clone is.

Input: on sway, a small client of the virtual pointer and keyboard protocols (wlr_input), kept
running and fed from a pipe; on mutter, its remote-desktop D-Bus interface through mutter_input.py;
on weston, the X input of the Xvfb it runs in (xdotool); on kwin, a small client of its fake-input
protocol (kwin_input).
Everything waits by polling for what it expects, with a deadline, never by a fixed sleep.
"""

import glob
import json
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from pictures import CAT, DOG, place_of  # noqa: E402  (shared with the X tests)
from toy import GRAB, KEY_SOUNDS, MAROON, Toy, covered_but_for_an_animal, shown  # noqa: E402
from xsession import (CURSOR_SIZE, CURSOR_THEME, IMPORT, Screenshot, dbus_escape,  # noqa: E402
                      default_signals, ppm_pixels, stderr_of, tool, wait_exit, wait_until)

UID = 65534  # nobody
SYSTEM_PYTHON = "/usr/bin/python3"  # Debian's, where python3-dbus is
# Handed on into the sessions, whose programs start with an environment of their own: how a build
# under the sanitizers reports (scripts/test-sanitizers.sh). Programs not built with them ignore
# these.
SANITIZER_VARIABLES = ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS")

# $1: the work folder; $2: a folder above it to hide under a tmpfs as well, or "".
_NAMESPACE_SETUP = r"""
set -e
umask 022
exec 3<"$1"
mount -t tmpfs -o mode=1777 tmpfs /tmp
if [ -n "$2" ]; then mount -t tmpfs -o mode=755 tmpfs "$2"; fi
mkdir -p "$1"
mount --no-canonicalize --bind /proc/self/fd/3 "$1"
exec 3<&-
mkdir -m 1777 /tmp/.X11-unix
ip link set lo up
echo ready
exec sleep infinity
"""


def missing_programs(names):
    """The programs of `names` that are not on PATH (a test skips naming them)."""
    return [n for n in names if shutil.which(n) is None]


def cannot_run_sessions():
    """Why this machine cannot run a compositor session, or None."""
    if os.geteuid() != 0:
        return "compositor sessions need root (namespaces, and an unprivileged uid to run as)"
    missing = missing_programs(["unshare", "nsenter", "setpriv", "ip"])
    if missing:
        return "missing " + ", ".join(missing)
    return None


def _may(st, bits):
    """Whether the session's uid (no groups but its own) has the permission `bits` (a mask of
    the owner's: S_IRUSR, S_IWUSR, S_IXUSR) on a file of status `st`."""
    if st.st_uid == UID:
        return st.st_mode & bits == bits
    if st.st_gid == UID:
        return st.st_mode & (bits >> 3) == bits >> 3
    return st.st_mode & (bits >> 6) == bits >> 6


def _closed_folder(path):
    """The topmost folder above `path` that the session's uid may not enter, or None."""
    parts = os.path.normpath(path).split("/")[1:-1]
    for i in range(len(parts)):
        folder = "/" + "/".join(parts[:i + 1])
        if not _may(os.stat(folder), stat.S_IXUSR):
            return folder
    return None


def _describe(path):
    st = os.stat(path)
    return f"{path} (mode {stat.S_IMODE(st.st_mode):04o}, owner uid {st.st_uid})"


class Session:
    """What every compositor session has: a work folder, the namespaces, programs run in them as
    the unprivileged uid, and their logs."""

    def __init__(self, name):
        self.processes = []
        self.holder = None
        self.reports = {}  # the sanitizers' report folder in the session -> the caller's
        self.workdir = tempfile.mkdtemp(prefix=f"kelpo-{name}-")
        try:
            self._prepare()
        except BaseException:
            self.close()  # a session that did not start leaves nothing behind
            raise

    def _prepare(self):
        self.runtime = os.path.join(self.workdir, "run")
        os.mkdir(self.runtime, 0o700)
        for sub in ("tmp", ".config", ".cache", ".local"):
            os.mkdir(self.path(sub), 0o700)
        for folder, _, files in os.walk(self.workdir):
            os.chown(folder, UID, UID)
        os.chmod(self.workdir, 0o755)
        # A socket path is at most 107 bytes: sway's IPC socket is the longest one made here.
        longest = os.path.join(self.runtime, "sway-ipc.65534.4194304.sock")
        if len(longest.encode()) > 107:
            raise RuntimeError(f"the session's runtime folder {self.runtime} is too deep for a "
                               "socket path (107 bytes at most): clone the project higher up")
        self.env = {
            "PATH": "/usr/local/bin:/usr/bin:/bin",
            "HOME": self.workdir,
            "XDG_RUNTIME_DIR": self.runtime,
            "XDG_CONFIG_HOME": self.path(".config"),
            "XDG_CACHE_HOME": self.path(".cache"),
            "XDG_DATA_HOME": self.path(".local/share"),
            "XDG_STATE_HOME": self.path(".local/state"),
            "XDG_CONFIG_DIRS": "/etc/xdg",
            "XDG_DATA_DIRS": "/usr/local/share:/usr/share",
            "TMPDIR": self.path("tmp"),
            "LANG": "C.UTF-8",
            # The pointer the compositors draw, whatever the system's default theme is.
            "XCURSOR_THEME": CURSOR_THEME,
            "XCURSOR_SIZE": CURSOR_SIZE,
        }
        self._hand_on_sanitizer_files()
        self.holder = subprocess.Popen(
            ["unshare", "--mount", "--net", "--propagation", "private", "sh", "-c",
             _NAMESPACE_SETUP, "sh", self.workdir, self._folder_to_hide()],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if self.holder.stdout.readline().strip() != "ready":
            raise RuntimeError("cannot make the session's namespaces: " +
                               self.holder.stderr.read().strip())
        self._check_sanitizer_files()

    def _folder_to_hide(self):
        """The folder above the work folder that the session's uid may not enter, unless it is
        in /tmp, which the namespaces replace anyway."""
        closed = _closed_folder(self.workdir)
        return "" if not closed or os.path.commonpath([closed, "/tmp"]) == "/tmp" else closed

    def _hand_on_sanitizer_files(self):
        """The sanitizers' options of the caller (scripts/test-sanitizers.sh), for the session's
        programs: the suppressions copied into the session, the reports written in a folder of
        the session's and copied to the caller's folder when the session closes."""
        for variable in SANITIZER_VARIABLES:
            if variable not in os.environ:
                continue
            options = []
            for option in os.environ[variable].split(":"):
                name, equals, value = option.partition("=")
                if name == "log_path":
                    inside = self.path("sanitizer-reports")
                    if not os.path.isdir(inside):
                        os.mkdir(inside)
                        os.chown(inside, UID, UID)
                    self.reports[inside] = os.path.dirname(value) or "."
                    value = os.path.join(inside, os.path.basename(value))
                elif name == "suppressions":
                    value = self.copy_in(value, mode=0o644)
                options.append(name + equals + value)
            self.env[variable] = ":".join(options)

    def _check_sanitizer_files(self):
        """A sanitizer that cannot write into log_path's folder loses its report (it says so only
        on the program's stderr, which a test may not read); one that cannot read its suppressions
        ends the program at its start. Both are told here, before a test passes for want of a
        report or fails for a reason that is not its own."""
        for variable in SANITIZER_VARIABLES:
            for option in self.env.get(variable, "").split(":"):
                name, _, value = option.partition("=")
                if name == "log_path":
                    path, test, what = os.path.dirname(value) or ".", "-w", "write into"
                elif name == "suppressions":
                    path, test, what = value, "-r", "read"
                else:
                    continue
                if subprocess.run(self.command(["test", test, path])).returncode != 0:
                    raise RuntimeError(f"{variable}: the session's programs (uid {UID}) cannot "
                                       f"{what} {path}")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def path(self, name):
        return os.path.join(self.workdir, name)

    def private_tmp(self, name=""):
        """A path in the session's own /tmp, seen from outside the namespaces."""
        return os.path.join(f"/proc/{self.holder.pid}/root/tmp", name)

    def command(self, args, extra_env=None):
        for arg in args:
            self._check_reachable(str(arg))
        env = dict(self.env)
        env.update(extra_env or {})
        # The working folder is changed to last, by env: nsenter's --wd opens its folder before
        # it enters the namespaces, which leaves the program in the bind of the caller's
        # namespace, out of reach of its own getcwd.
        return (self.enter() + ["setpriv", f"--reuid={UID}", f"--regid={UID}", "--clear-groups",
                                "--", "env", "-i", "-C", self.workdir] +
                [f"{k}={v}" for k, v in env.items()] + [str(a) for a in args])

    def enter(self):
        """The command that runs what follows it in the session's namespaces, as root. Its root
        folder is the holder's (-r): entering a mount namespace puts a process at that
        namespace's own root, which for tests run inside a chroot is the host's, where the
        session's folders are not."""
        return ["nsenter", "-t", str(self.holder.pid), "-m", "-n", "-r", "--"]

    def start(self, args, extra_env=None, stdin=None, stdout=subprocess.DEVNULL, name=None):
        """Starts a program in the session; its stderr goes to a log file (see stderr_of)."""
        log_path = self.path(f"stderr-{name or os.path.basename(str(args[0]))}-"
                             f"{len(self.processes)}.log")
        with open(log_path, "w") as log:
            p = subprocess.Popen(self.command(args, extra_env), stdin=stdin, stdout=stdout,
                                 stderr=log, text=True, preexec_fn=default_signals)
        p.stderr_path = log_path
        self.processes.append(p)
        return p

    def run(self, *args, extra_env=None, check=True, binary=False, timeout=30):
        """Runs a program in the session to its end and returns its stdout."""
        done = subprocess.run(self.command(args, extra_env), capture_output=True,
                              text=not binary, timeout=timeout)
        if check and done.returncode != 0:
            raise RuntimeError(f"{args[0]} failed ({done.returncode}): "
                               f"{done.stderr if not binary else done.stderr.decode()}")
        return done.stdout

    wait_exit = staticmethod(wait_exit)
    stderr_of = staticmethod(stderr_of)

    def write(self, name, text):
        """Writes a file of the session's, `name` relative to the work folder, the folders it
        needs made the session uid's; returns its path."""
        folder = self.workdir
        for part in os.path.dirname(name).split("/"):
            if part:
                folder = os.path.join(folder, part)
                if not os.path.isdir(folder):
                    os.mkdir(folder)
                    os.chown(folder, UID, UID)
        path = self.path(name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def copy_in(self, source, mode=0o755):
        """A copy of a file of the build's or the tree's (a program, a script), where the
        session's uid can read it (and run it, with the default mode)."""
        target = self.path(os.path.basename(source))
        shutil.copy2(source, target)
        os.chmod(target, mode)
        return target

    def _check_reachable(self, program):
        """A file a program of the session is given by its path (the program itself, a script)
        must be one the session's uid can reach in the session: one copied in (copy_in), or a
        system one. Anything else fails here, the permission that is missing named, rather than
        as the program's own "Permission denied"."""
        if not os.path.isabs(program) or not os.path.exists(program) or \
                os.path.commonpath([program, self.workdir]) == self.workdir:
            return
        if os.path.commonpath([os.path.realpath(program), "/tmp"]) == "/tmp":
            raise RuntimeError(f"{program} is not in the session, which has a /tmp of its own: "
                               "copy it in (copy_in)")
        closed = _closed_folder(program)
        if closed:
            raise RuntimeError(f"uid {UID} cannot reach {program}: it may not enter "
                               f"{_describe(closed)}; copy it in (copy_in)")
        if not _may(os.stat(program), stat.S_IRUSR):
            raise RuntimeError(f"uid {UID} may not read {_describe(program)}")

    def close(self):
        for p in reversed(self.processes):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    p.kill()
            p.wait()
            for stream in (p.stdin, p.stdout):
                if stream:
                    stream.close()
        if self.holder:
            self.holder.kill()
            self.holder.wait()
            self.holder.stdout.close()
            self.holder.stderr.close()
        for inside, outside in self.reports.items():
            for name in os.listdir(inside):
                shutil.copy(os.path.join(inside, name), os.path.join(outside, name))
        if os.environ.get("KELPO_E2E_KEEP"):
            print("kept", self.workdir)
        else:
            shutil.rmtree(self.workdir, ignore_errors=True)

    # The X side: Xwayland's display in the session, for X clients and X tools.
    def x_display(self, timeout=10):
        """The number of the session's Xwayland display, once its socket is there."""
        def socket():
            names = glob.glob(self.private_tmp(".X11-unix/X*"))
            return sorted(names)[0] if names else None
        return ":" + wait_until(socket, timeout, "Xwayland's socket").rsplit("X", 1)[1]

    def x_env(self):
        """The environment of an X client of the session's Xwayland."""
        env = {"DISPLAY": self.x_display()}
        # mutter starts Xwayland with an authorisation file of its own.
        auth = glob.glob(os.path.join(self.runtime, ".mutter-Xwaylandauth.*"))
        if auth:
            env["XAUTHORITY"] = auth[0]
        return env

    def x_run(self, *args, check=True):
        return self.run(*args, extra_env=self.x_env(), check=check)

    def x_windows_of(self, process):
        """X ids of the top-level windows whose _NET_WM_PID is the process's."""
        out = self.x_run("xdotool", "search", "--pid", str(process.pid), check=False)
        return [int(w) for w in out.split()]

    def x_state(self, window):
        """The window's _NET_WM_STATE atoms, as the window manager set them."""
        out = self.x_run("xprop", "-id", str(window), "_NET_WM_STATE", check=False)
        return [a.strip() for a in out.split("=", 1)[1].split(",")] if "=" in out else []

    def x_geometry(self, window):
        """(left, top, width, height) of the window on the X screen."""
        values = {}
        for line in self.x_run("xwininfo", "-id", str(window)).splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                int(values["Width"]), int(values["Height"]))

    def x_window_image(self, window):
        """What the X window holds (its own pixels, not what the compositor shows)."""
        x, y, width, height = self.x_geometry(window)
        done = subprocess.run(self.command([IMPORT, "-window", str(window), "-depth", "8",
                                            "rgba:-"], self.x_env()), capture_output=True)
        if done.returncode != 0:
            raise WindowImageError(f"import -window {window}: " +
                                   (done.stderr.decode(errors="replace").strip() or
                                    f"exit code {done.returncode}"))
        rgba = done.stdout
        if len(rgba) != 4 * width * height:
            raise AssertionError(f"window image has {len(rgba)} bytes for {width}x{height}")
        return Screenshot(width, height, rgba)

    def active_x_window(self):
        """The window the window manager names active on the root (_NET_ACTIVE_WINDOW), or
        None."""
        out = self.x_run("xprop", "-root", "_NET_ACTIVE_WINDOW", check=False)
        value = out.rsplit("#", 1)[-1].split(",")[0].strip() if "#" in out else ""
        return int(value, 16) if value.startswith("0x") and int(value, 16) else None

    def x_pointer(self):
        """Where Xwayland's pointer is (the compositor's, while an X window has it)."""
        values = dict(line.split("=", 1) for line in
                      self.x_run("xdotool", "getmouselocation", "--shell").split())
        return int(values["X"]), int(values["Y"])


class WindowImageError(RuntimeError):
    """The X window's pixels could not be read (import failed)."""


class InputClient:
    """A program kept running that takes one command per line and answers each, once done."""

    def __init__(self, session, args, extra_env=None, what="the input client"):
        self.what = what
        self.process = session.start(args, extra_env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, name="input")
        self.session = session
        first = self.process.stdout.readline().strip()
        if first != "ready":
            self.process.wait(timeout=10)
            raise RuntimeError(f"{what} did not start: {session.stderr_of(self.process)}")

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline().strip()
        if answer != "ok":
            raise RuntimeError(f"{self.what} answered {answer!r} to {line!r}: "
                               f"{self.session.stderr_of(self.process)}")


def _read_ppm(data):
    """A screenshot from a binary PPM (P6, maxval 255)."""
    width, height, rgb = ppm_pixels(data)
    rgba = bytearray(4 * width * height)
    rgba[0::4], rgba[1::4], rgba[2::4] = rgb[0::3], rgb[1::3], rgb[2::3]
    rgba[3::4] = b"\xff" * (width * height)
    return Screenshot(width, height, bytes(rgba))


BAR_COLOUR = (0x22, 0x88, 0x22)  # the swaybar's background in the tests' sway
BACKGROUND = (0x33, 0x66, 0x99)  # the outputs' plain background


class Sway(Session):
    """sway 1.7 headless with Xwayland and a swaybar panel at the top of every output."""

    PROGRAMS = ["sway", "swaymsg", "swaybar", "swaybg", "grim", "Xwayland"]

    def __init__(self, width=1920, height=1080, config="", pointer=True, xwayland=True):
        """`pointer`: whether the input client (the seat's only pointer and keyboard) starts
        with the session; else start_input() brings it later. `xwayland`: whether sway runs
        Xwayland; a session of native clients alone does without (over long sessions sway 1.7
        has been seen to start a second Xwayland beside the first and hang waiting on it)."""
        super().__init__("sway")
        try:
            self._start(width, height, config, pointer, xwayland)
        except BaseException:
            self.close()
            raise

    def _start(self, width, height, config, pointer, xwayland):
        with open(self.path("sway.config"), "w") as f:
            f.write(f"""
output HEADLESS-1 mode {width}x{height}
output * bg #{'%02x%02x%02x' % BACKGROUND} solid_color
seat seat0 fallback true
seat seat0 xcursor_theme {CURSOR_THEME} {CURSOR_SIZE}
xwayland {"force" if xwayland else "disable"}
focus_follows_mouse no
bar {{
    position top
    colors {{
        background #{'%02x%02x%02x' % BAR_COLOUR}
    }}
}}
{config}
""")
        self.env.update(WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1",
                        WLR_RENDERER="pixman")
        self.sway = self.start(["sway", "-c", self.path("sway.config")], name="sway")
        wait_until(lambda: self._sockets() or self._ended(), 15, "sway's sockets")
        if self._ended():
            raise RuntimeError("sway ended: " + self.stderr_of(self.sway)[-2000:])
        self.env["WAYLAND_DISPLAY"], self.env["SWAYSOCK"] = self._sockets()
        wait_until(lambda: self.outputs(), 10, "sway's output")
        if xwayland:
            self.x_display(15)
        self.input = None
        if pointer:
            self.start_input()

    def start_input(self):
        self.input = InputClient(self, [self.copy_in(tool("WAYLAND_WLR_INPUT"))],
                                 what="wlr_input")

    def _ended(self):
        return self.sway.poll() is not None

    def _sockets(self):
        wayland = [n for n in os.listdir(self.runtime)
                   if n.startswith("wayland-") and not n.endswith(".lock")]
        ipc = glob.glob(os.path.join(self.runtime, "sway-ipc.*.sock"))
        return (wayland[0], ipc[0]) if wayland and ipc else None

    def swaymsg(self, *args):
        return self.run("swaymsg", *args)

    def outputs(self):
        return [o for o in json.loads(self.swaymsg("-t", "get_outputs", "-r")) if o["active"]]

    def tree(self):
        return json.loads(self.swaymsg("-t", "get_tree", "-r"))

    def windows(self):
        """Every window in the tree (native or X), as sway describes it."""
        found = []

        def walk(node):
            if node.get("type") in ("con", "floating_con") and node.get("name") is not None \
                    and (node.get("pid") or node.get("window")):
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(self.tree())
        return found

    def window_of(self, process):
        """sway's description of the window of `process` (native or X), or None."""
        matches = [w for w in self.windows() if w.get("pid") == process.pid]
        return matches[0] if matches else None

    def layout_size(self):
        """The size of the layout of every output, in logical pixels."""
        outputs = self.outputs()
        return (max(o["rect"]["x"] + o["rect"]["width"] for o in outputs),
                max(o["rect"]["y"] + o["rect"]["height"] for o in outputs))

    def add_second_output(self, scale=1):
        """Adds HEADLESS-2, 1024 x 768 at `scale`, right of the one output there is, and waits
        until the layout has it."""
        width, height = self.layout_size()
        self.swaymsg("create_output")
        # Placed by hand: sway would otherwise move the first output right of the second.
        self.swaymsg(f"output HEADLESS-1 position 0 0, output HEADLESS-2 mode 1024x768 "
                     f"position {width} 0 scale {scale}")
        layout = (width + 1024 // scale, max(height, 768 // scale))
        wait_until(lambda: len(self.outputs()) == 2 and self.layout_size() == layout, 10,
                   "the second output on the right")

    def scale_output(self, scale):
        """Sets HEADLESS-1's scale and waits until sway reports it."""
        self.swaymsg("output", "HEADLESS-1", "scale", str(scale))
        wait_until(lambda: self.outputs()[0]["scale"] == scale, 10, f"scale {scale}")

    def move_pointer_to(self, x, y):
        """Puts the compositor's pointer at (x, y) of the layout, in logical pixels."""
        self.input.send("abs {} {} {} {}".format(x, y, *self.layout_size()))

    def pointer_moves_freely(self):
        """Moves the pointer to the far corner of the layout: true when the compositor draws its
        arrow there (grim shows the software cursor), so it is neither hidden nor held."""
        width, height = self.layout_size()
        x, y = width - 40, height - 40
        self.move_pointer_to(x, y)

        def arrow():
            shot = self.screenshot()
            scale = shot.width // width
            area = 400 * scale * scale
            plain = shot.count(BACKGROUND, (x * scale, y * scale, (x + 20) * scale,
                                            (y + 20) * scale))
            return plain >= area // 2 and area - plain >= 30 * scale * scale
        try:
            wait_until(arrow, 5, "the arrow at the far corner")
            return True
        except AssertionError:
            return False

    def screenshot(self, output=None):
        args = ["grim", "-t", "ppm"] + (["-o", output] if output else []) + ["-"]
        return _read_ppm(self.run(*args, binary=True))

    def wait_panel(self):
        """Waits until the swaybar shows, and returns that screenshot."""
        def drawn():
            shot = self.screenshot()
            return shot if shot.count(BAR_COLOUR) > 0 else None
        return wait_until(drawn, 15, "the swaybar drawn")

    def kill(self):
        """Kills sway at once, as a crash would."""
        self.sway.kill()
        self.sway.wait()


class Mutter(Session):
    """mutter 43 headless, on a D-Bus session bus of its own, with one virtual monitor per size in
    `monitors` (side by side, the first one primary) and Xwayland."""

    PROGRAMS = ["mutter", "dbus-daemon", "Xwayland", SYSTEM_PYTHON]

    def __init__(self, monitors=((1920, 1080),), pointer=True):
        """`pointer`: whether the remote-desktop session (the seat's pointer and keyboard)
        starts with mutter; else start_input() brings it later."""
        super().__init__("mutter")
        try:
            self._start(monitors, pointer)
        except BaseException:
            self.close()
            raise

    def _start(self, monitors, pointer):
        # GNOME's settings from a file of the session's own, not from the dconf database a
        # desktop keeps: the cursor theme, whatever the system's default one is.
        self.write(".config/glib-2.0/settings/keyfile", f"""[org/gnome/desktop/interface]
cursor-theme='{CURSOR_THEME}'
cursor-size={CURSOR_SIZE}
""")
        self.env["GSETTINGS_BACKEND"] = "keyfile"
        self.bus_address = "unix:path=" + dbus_escape(self.path("bus"))
        self.bus = self.start(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                               "--address=" + self.bus_address], name="dbus")
        wait_until(lambda: os.path.exists(self.path("bus")), 10, "the session bus")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        args = ["mutter", "--wayland", "--headless"]
        for w, h in monitors:
            args += ["--virtual-monitor", f"{w}x{h}"]
        self.mutter = self.start(args, name="mutter")
        wait_until(lambda: self._socket() or self.mutter.poll() is not None, 20,
                   "mutter's Wayland socket")
        if self.mutter.poll() is not None:
            raise RuntimeError("mutter ended: " + self.stderr_of(self.mutter)[-2000:])
        self.env["WAYLAND_DISPLAY"] = self._socket()
        self.x_display(20)
        self.input = None
        if pointer:
            self.start_input()

    def start_input(self):
        script = self.copy_in(os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                           "mutter_input.py"), mode=0o644)
        self.input = InputClient(self, [SYSTEM_PYTHON, script], what="mutter_input")
        # mutter makes its virtual keyboard on the first key, and the keymap it then hands out
        # races that key in Xwayland, which loses it: spend the first key on Tab, which the toy
        # ignores.
        self.input.send("key Tab")

    def window_of(self, process):
        """The X window of an Xwayland client `process`, or None."""
        windows = self.x_windows_of(process)
        return windows[0] if windows else None

    def move_pointer_to(self, x, y):
        """Puts the pointer at (x, y): the remote-desktop interface moves it only relatively,
        so first into the top-left corner."""
        self.input.send("move -100000 -100000")
        self.input.send(f"move {x} {y}")

    def _socket(self):
        names = [n for n in os.listdir(self.runtime)
                 if n.startswith("wayland-") and not n.endswith(".lock")]
        return names[0] if names else None

    def kill(self):
        self.mutter.kill()
        self.mutter.wait()


# The X buttons of the evdev codes the tests send.
_X_BUTTONS = {272: 1, 273: 3, 274: 2}


class XInput:
    """Input to a compositor nested in the session's Xvfb, through that X server (xdotool): the
    lines the other input clients take. Motion moves the Xvfb's pointer, and so stops at its
    edges, as a real pointer does at the desktop's."""

    def __init__(self, session):
        self.session = session

    def prime(self):
        """Brings the compositor's pointer to where the Xvfb's is: the compositor moves its own by
        the X pointer's motion alone, from wherever it started; sent into both far corners, each
        stops at the same edges."""
        width, height = self.session.output_size
        for x, y in [(0, 0), (width * self.session.output_count - 1, height - 1), (0, 0)]:
            self.send(f"abs {x} {y}")

    def _pointer(self):
        out = self.session.host_run("xdotool", "getmouselocation", "--shell")
        values = dict(line.split("=", 1) for line in out.split())
        return int(values["X"]), int(values["Y"])

    def send(self, line):
        words = line.split()
        if words[:1] == ["move"] and len(words) >= 3 and len(words) % 2 == 1:
            # Kept inside the output window the pointer is on: the compositor takes a pointer
            # crossing into another of its windows as one that left a window and entered
            # another, which ends a pointer lock, where a real pointer under a lock stays put.
            x, y = self._pointer()
            left, top, width, height = next(
                r for r in map(self.session.output_rect, range(1, self.session.output_count + 1))
                if r[0] <= x < r[0] + r[2])
            args = []
            for dx, dy in zip(words[1::2], words[2::2]):
                x = min(max(x + int(float(dx)), left), left + width - 1)
                y = min(max(y + int(float(dy)), top), top + height - 1)
                args += ["mousemove", str(x), str(y)]
        elif words[:1] == ["abs"] and len(words) == 3:
            args = ["mousemove", words[1], words[2]]
        elif words[:1] == ["click"] and len(words) == 2:
            args = ["click", str(_X_BUTTONS[int(words[1])])]
        elif words[:1] == ["button"] and len(words) == 3:
            args = ["mousedown" if words[2] != "0" else "mouseup",
                    str(_X_BUTTONS[int(words[1])])]
        elif words[:1] in (["key"], ["keydown"], ["keyup"]) and len(words) == 2:
            args = words
        else:
            raise RuntimeError(f"XInput: unknown command {line!r}")
        self.session.host_run("xdotool", *args)


class NestedSession(Session):
    """A compositor nested in an Xvfb of the session's own, one X window per output, placed side
    by side on the Xvfb's screen (`width` x `height` each): screenshots are the Xvfb's, cut to
    an output's window, and X input there drives the compositor."""

    HOST = ":0"  # the session's own X server numbers start there; the compositor's Xwayland
    #              takes the next free one

    def _start_host(self, width, height, outputs):
        self.output_size = (width, height)
        self.output_count = outputs
        self.xvfb = self.start(["Xvfb", self.HOST, "-noreset", "-nolisten", "tcp", "-screen", "0",
                                f"{width * outputs}x{height}x24"], name="xvfb")
        wait_until(lambda: os.path.exists(self.private_tmp(".X11-unix/X0")) or
                   self.xvfb.poll() is not None, 10, "the Xvfb")
        if self.xvfb.poll() is not None:
            raise RuntimeError("Xvfb ended: " + self.stderr_of(self.xvfb)[-2000:])

    def host_run(self, *args, check=True):
        return self.run(*args, extra_env={"DISPLAY": self.HOST}, check=check)

    def _place_output_windows(self, title):
        """Puts the compositor's output windows (the top-level windows whose title starts with
        `title`) side by side on the Xvfb's screen, in the order of their titles, then of their
        making, and keeps their ids."""
        def found():
            tree = self.host_run("xwininfo", "-root", "-children", check=False)
            named = sorted((line.split('"')[1], int(line.split()[0], 16))
                           for line in tree.splitlines()
                           if line.strip().startswith("0x") and f'"{title}' in line)
            return named if len(named) == self.output_count else None
        self.output_windows = [w for _, w in wait_until(found, 20,
                                                         "the compositor's output windows")]
        for i, window in enumerate(self.output_windows):
            self.host_run("xdotool", "windowmove", str(window), str(i * self.output_size[0]), "0")
        wait_until(lambda: all(self._window_left(w) == i * self.output_size[0]
                               for i, w in enumerate(self.output_windows)), 10,
                   "the output windows side by side")

    def _window_left(self, window):
        out = self.host_run("xdotool", "getwindowgeometry", "--shell", str(window))
        return int(dict(line.split("=", 1) for line in out.split())["X"])

    def x_display(self, timeout=10):
        """The number of the compositor's Xwayland display (not the Xvfb's)."""
        def socket():
            names = [n for n in glob.glob(self.private_tmp(".X11-unix/X*"))
                     if not n.endswith("/X" + self.HOST[1:])]
            return sorted(names)[0] if names else None
        return ":" + wait_until(socket, timeout, "Xwayland's socket").rsplit("X", 1)[1]

    def output_rect(self, output):
        """(left, top, width, height) of output `output` (1, 2) on the Xvfb's screen."""
        width, height = self.output_size
        return ((output - 1) * width, 0, width, height)

    def screenshot(self, output=None, area=None):
        """The first output's picture, or that of `output` (1, 2); with `area` (left, top,
        width, height in the output), only that part, which is read many times faster."""
        if not hasattr(self, "x_screenshot"):
            self.x_screenshot = self.copy_in(tool("WAYLAND_X_SCREENSHOT"))
        rect = self.output_rect(output or 1)
        if area:
            rect = (rect[0] + area[0], rect[1] + area[1], area[2], area[3])
        done = subprocess.run(self.command([self.x_screenshot, *rect], {"DISPLAY": self.HOST}),
                              capture_output=True)
        if done.returncode != 0 or len(done.stdout) != 4 * rect[2] * rect[3]:
            raise RuntimeError("screenshot of the Xvfb: " +
                               (done.stderr.decode(errors="replace").strip() or
                                f"exit code {done.returncode}, {len(done.stdout)} bytes"))
        return Screenshot(rect[2], rect[3], done.stdout)

    def move_pointer_to(self, x, y):
        """Puts the pointer at (x, y) of the layout (outputs side by side, as on the Xvfb)."""
        self.input.send(f"abs {x} {y}")

    def pointer_moves_freely(self):
        """Moves the pointer near the far corner of the last output: true when the compositor
        draws its arrow there (its cursor is drawn into the output's picture), so it is neither
        hidden nor held."""
        width, height = self.output_size
        x, y = width - 40, height - 40
        self.move_pointer_to((self.output_count - 1) * width + x, y)

        def arrow():
            shot = self.screenshot(self.output_count)
            plain = shot.count(BACKGROUND, (x, y, x + 20, y + 20))
            return plain >= 200 and 400 - plain >= 30
        try:
            wait_until(arrow, 5, "the arrow at the far corner")
            return True
        except AssertionError:
            return False

    def window_of(self, process):
        """The X window of an Xwayland client `process`, or None."""
        windows = self.x_windows_of(process)
        return windows[0] if windows else None


class Weston(NestedSession):
    """weston 10 on its X11 backend in the session's Xvfb, with Xwayland and its desktop shell's
    panel at the top of every output (in the tests' colours, as on sway)."""

    PROGRAMS = ["weston", "Xvfb", "Xwayland", "xdotool"]

    def __init__(self, width=1920, height=1080, outputs=1, scale=1):
        super().__init__("weston")
        try:
            self._start(width, height, outputs, scale)
        except BaseException:
            self.close()
            raise

    def _start(self, width, height, outputs, scale):
        self._start_host(width, height, outputs)
        argb = "0xff%02x%02x%02x"
        with open(self.path("weston.ini"), "w") as f:
            f.write(f"""[core]
xwayland=true
[shell]
background-color={argb % BACKGROUND}
panel-color={argb % BAR_COLOUR}
panel-position=top
cursor-theme={CURSOR_THEME}
cursor-size={CURSOR_SIZE}
locking=false
animation=none
startup-animation=none
close-animation=none
focus-animation=none
[input-method]
path=/bin/true
""")
        args = ["weston", "--config=" + self.path("weston.ini"), "--backend=x11-backend.so",
                "--use-pixman", f"--width={width // scale}", f"--height={height // scale}",
                f"--scale={scale}", f"--output-count={outputs}", "--socket=wayland-weston"]
        self.weston = self.start(args, {"DISPLAY": self.HOST}, name="weston")
        wait_until(lambda: os.path.exists(os.path.join(self.runtime, "wayland-weston")) or
                   self.weston.poll() is not None, 15, "weston's socket")
        if self.weston.poll() is not None:
            raise RuntimeError("weston ended: " + self.stderr_of(self.weston)[-2000:])
        self.env["WAYLAND_DISPLAY"] = "wayland-weston"
        self._place_output_windows("Weston Compositor")
        self.x_display(15)
        self.input = XInput(self)
        self.input.prime()

    def wait_panel(self):
        """Waits until the shell's panel shows on the first output; returns that screenshot."""
        def drawn():
            shot = self.screenshot()
            return shot if shot.count(BAR_COLOUR) > 0 else None
        return wait_until(drawn, 15, "weston's panel drawn")

    def kill(self):
        self.weston.kill()
        self.weston.wait()


class Kwin(NestedSession):
    """KDE's kwin_wayland 5.27 on its X11 backend in the session's Xvfb, with Xwayland, on a D-Bus
    session bus of its own (its scripting takes the close requests), with no Plasma shell: the
    desktop is kwin's black. Input through kwin's fake-input protocol (kwin_input)."""

    PROGRAMS = ["kwin_wayland", "Xvfb", "Xwayland", "xdotool", "dbus-daemon", "dbus-send"]

    def __init__(self, width=1920, height=1080, outputs=1, scale=1):
        super().__init__("kwin")
        try:
            self._start(width, height, outputs, scale)
        except BaseException:
            self.close()
            raise

    def _start(self, width, height, outputs, scale):
        self._start_host(width, height, outputs)
        self.bus = self.start(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                               "--address=unix:path=" + self.path("bus")], name="dbus")
        wait_until(lambda: os.path.exists(self.path("bus")), 10, "the session bus")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + self.path("bus")
        # A copy without the file capability Debian's binary has, which makes exec fail in the
        # session (setpriv has cleared the bounding set's right to it).
        kwin = self.path("kwin_wayland")
        shutil.copyfile(shutil.which("kwin_wayland"), kwin)
        os.chmod(kwin, 0o755)
        args = [kwin, "--x11-display", self.HOST, "--xwayland", "--socket", "wayland-kwin",
                "--width", str(round(width / scale)), "--height", str(round(height / scale)),
                "--output-count", str(outputs)]
        if scale != 1:
            args += ["--scale", str(scale)]
        # The fake-input protocol and the scripting for clients kwin has not been told to trust;
        # the software renderer, as the Xvfb has no GPU.
        self.kwin = self.start(args, {"DISPLAY": self.HOST,
                                      "KWIN_WAYLAND_NO_PERMISSION_CHECKS": "1",
                                      "KWIN_COMPOSE": "Q"}, name="kwin")
        wait_until(lambda: os.path.exists(os.path.join(self.runtime, "wayland-kwin")) or
                   self.kwin.poll() is not None, 20, "kwin's socket")
        if self.kwin.poll() is not None:
            raise RuntimeError("kwin ended: " + self.stderr_of(self.kwin)[-2000:])
        self.env["WAYLAND_DISPLAY"] = "wayland-kwin"
        self._place_output_windows("KDE Wayland Compositor")
        self.x_display(20)
        self.input = None
        self.start_input()

    def start_input(self):
        self.input = InputClient(self, [self.copy_in(tool("WAYLAND_KWIN_INPUT"))],
                                 what="kwin_input")

    def script(self, source):
        """Runs a KWin script (JavaScript) in kwin; what it print()s goes to kwin's stderr."""
        number = len(glob.glob(self.path("script-*.js")))
        path = self.write(f"script-{number}.js", source)
        name = f"kelpo-{number}"
        self.run("dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin", "/Scripting",
                 "org.kde.kwin.Scripting.loadScript", "string:" + path, "string:" + name)
        # Runs the scripts loaded and not running yet: this one.
        self.run("dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin", "/Scripting",
                 "org.kde.kwin.Scripting.start")

    def ask(self, *expressions):
        """The values of KWin script `expressions`, as the words kwin prints."""
        mark = f"kelpo-answer-{time.monotonic_ns()}"
        self.script(f'print("{mark}", {", ".join(expressions)});')

        def printed():
            for line in self.stderr_of(self.kwin).splitlines():
                if mark in line:
                    return line
            return None
        return wait_until(printed, 5, "kwin's script's answer").split()[-len(expressions):]

    def pointer_position(self):
        """Where kwin's pointer is, in the layout's logical pixels."""
        return tuple(map(int, self.ask("workspace.cursorPos.x", "workspace.cursorPos.y")))

    def active_window_rect(self):
        """(left, top, width, height) of the active window's frame, in logical pixels."""
        return tuple(round(float(v)) for v in self.ask(
            *(f"workspace.activeClient.frameGeometry.{n}" for n in ("x", "y", "width", "height"))))

    def pointer_moves_freely(self):
        """Moves the pointer near the far corner of the last output: true when it gets there, so
        no lock holds it."""
        width, height = self.output_size
        target = (self.output_count * width - 40, height - 40)
        self.move_pointer_to(*target)
        try:
            wait_until(lambda: self.pointer_position() == target, 5, "the pointer there")
            return True
        except AssertionError:
            return False

    def close_window(self):
        """Asks the active window to close, as its title bar's button does."""
        self.script("workspace.activeClient.closeWindow();")

    def kill(self):
        self.kwin.kill()
        self.kwin.wait()


def check_way_back_from_the_corner(session, left=0):
    """The pointer, held at (399, 299) by the grab (of the screen whose left edge is at `left` on
    the X screen), is held by the compositor too: moved back, it leaves the corner with no dead
    zone. A pointer that has just appeared is locked by the compositor a moment after the grab
    taken again on its first motion, and until then a move is the compositor's own: nudge it back
    a pixel at a time until the lock takes it (a pointer never locked stays in the corner and
    fails here), then move it 100 back in one go."""
    def nudged_out():
        session.input.send("move -1 -1")
        return session.x_pointer() != (left + 399, 299)
    wait_until(nudged_out, 5, "the pointer held by the compositor too")
    x, y = session.x_pointer()
    session.input.send("move -100 -100")
    # A nudge still on its way may land after the reading above: a pixel or two either way.
    wait_until(lambda: all(abs(a - b) <= 2 for a, b in zip(session.x_pointer(), (x - 100, y - 100))),
               5, "the pointer 100 back")


def skip_unless_runnable(session_class):
    """Ends the test program with CTest's skip code (77) and one line saying why, when this
    machine lacks what a session of `session_class` needs."""
    reason = cannot_run_sessions()
    missing = missing_programs(session_class.PROGRAMS)
    if session_class is Mutter and not missing and subprocess.run(
            [SYSTEM_PYTHON, "-c", "import dbus"], capture_output=True).returncode != 0:
        missing = ["python3-dbus"]
    if missing:
        reason = "not installed: " + ", ".join(missing) + " (scripts/apt-packages.txt has them)"
    if reason:
        print("skipped:", reason)
        sys.exit(77)


class ToyOnCompositor(Toy):
    """The real program in a compositor session, through Xwayland (`xwayland`) or as a native
    Wayland client, with SDL's disk audio driver recording what it plays. The checks of the X
    tests' Toy (the first showing, the recorded sounds, the ending) work on it as they are."""

    def __init__(self, session, xwayland, extra_env=None):
        self.x = session
        self.xwayland = xwayland
        if not hasattr(session, "kelpo"):
            session.kelpo = session.copy_in(tool("KELPO"))
        self.recording = session.path(f"audio-{len(session.processes)}.raw")
        env = {"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": self.recording}
        if xwayland:
            env.update(session.x_env(), SDL_VIDEODRIVER="x11")
        env.update(extra_env or {})
        self.process = session.start([session.kelpo], env, name="kelpo")
        try:
            self.window = wait_until(lambda: session.window_of(self.process) or self._ended(),
                                     15, "the play window")
        except AssertionError as late:
            raise AssertionError(f"{late}; the toy said: " +
                                 (session.stderr_of(self.process).strip()[-2000:] or "nothing"))
        if self._ended():
            raise AssertionError("the toy ended at the start: " +
                                 session.stderr_of(self.process))

    def _ended(self):
        return self.process.poll() is not None

    def screenshot(self):
        """What the toy shows: sway's whole layout through grim; on mutter, the play window's
        own pixels."""
        if isinstance(self.x, Mutter):
            return self.x.x_window_image(self.window)
        return self.x.screenshot()

    def wait_first_showing(self):
        """Waits until the window colour is everywhere but one animal-sized spot, and returns
        that screenshot."""
        def shown():
            try:
                shot = self.screenshot()
            except WindowImageError:
                return None  # not viewable yet: mapped a moment after it is made
            return shot if covered_but_for_an_animal(shot) else None
        return wait_until(shown, 15, "the maroon window with the cat on it")

    def probe(self, *args):
        if not hasattr(self.x, "x11_probe"):
            self.x.x11_probe = self.x.copy_in(tool("E2E_X11_PROBE"))
        return self.x.x_run(self.x.x11_probe, *[str(a) for a in args]).strip()


# Checks the compositor tests share: the same play, natively or through Xwayland, on sway or
# mutter.

HELD = (399 - GRAB, 299 - GRAB)  # the cat's corner with the pointer held at (399, 299)


def new_colour(session, old, picture=CAT, output=None):
    """Waits until the whole output (of sway's) is one colour other than `old`, but for
    `picture`, and returns (colour, the picture's corner)."""
    def look():
        shot = session.screenshot(output)
        colour = shot.pixel(0, shot.height - 1)
        if colour == old:
            return None
        corner = place_of(shot, picture, colour)
        return (colour, corner) if corner else None
    return wait_until(look, 10, f"a new colour in place of {old}")


def edges_as_drawn(shot, corner, edge=4):
    """Where the first `edge` columns and rows of `shot` differ from the toy's colour with the cat
    drawn at `corner` (partly off screen): the first such pixel with what it shows, or None."""
    def expected(x, y):
        cx, cy = x - corner[0], y - corner[1]
        if 0 <= cx < CAT.width and 0 <= cy < CAT.height and CAT.rows[cy][cx] != CAT.transparent:
            return CAT.rows[cy][cx]
        return MAROON
    strips = [(x, y) for y in range(shot.height) for x in range(edge)]
    strips += [(x, y) for y in range(edge) for x in range(edge, shot.width)]
    return next(((x, y, shot.pixel(x, y)) for x, y in strips
                 if shot.pixel(x, y) != expected(x, y)), None)


def check_the_cat_past_the_edges(test, session, toy, window_in_place, motion=1):
    """The cat, held at the corner, carried by the pointer to (0, 0), (30, 150) and (200, 0), so
    that its picture reaches past the top or left edge: at each the edges show the toy's colour
    and what is left of the cat, nothing of a window moved right or down by the overhang, and
    `window_in_place()` (the compositor's word, where it gives one) holds. The pointer moves in
    steps of about 40 pixels, each waited for, to stay on the cat and carry it along. `motion`:
    the physical pixels the toy moves by for each pixel of motion sent (the scale, where the
    input is in logical pixels); the steps sent are whole pixels that move it by whole pixels,
    so a point off the edges is reached to within one of those."""
    quantum = next(q for q in range(1, 121) if float(q * motion).is_integer())
    per = round(quantum * motion)  # physical pixels of each quantum sent
    most = max(1, 40 // per)

    def quanta(now, to):
        gap = to - now
        q = max(-most, min(most, int(gap / per)))
        return -1 if q == 0 and to == 0 and gap < 0 else q  # the held pointer stops at 0

    session.input.send("move 3000 2000")
    shown(session, CAT, "the cat at the corner", at=HELD)
    at = (399, 299)
    for pointer in [(0, 0), (30, 150), (200, 0)]:
        with test.subTest(pointer=pointer):
            while True:
                steps = [quanta(now, to) for now, to in zip(at, pointer)]
                if steps == [0, 0]:
                    break
                session.input.send(f"move {steps[0] * quantum} {steps[1] * quantum}")
                at = (max(0, at[0] + steps[0] * per), max(0, at[1] + steps[1] * per))
                corner = (at[0] - GRAB, at[1] - GRAB)
                if min(corner) >= 0:
                    shown(session, CAT, "the cat carried", at=corner)
                    continue
                seen = []

                def drawn():
                    shot = session.screenshot()
                    seen[:] = [edges_as_drawn(shot, corner)]
                    return shot if seen[0] is None else None
                try:
                    shot = wait_until(drawn, 10, f"the cat drawn at {corner}")
                except AssertionError as late:
                    session.screenshot().save_png(session.path("past-the-edge-failed.png"))
                    raise AssertionError(f"{late}: (x, y, colour) {seen[0]}") from None
            shot.save_png(session.path(f"past-the-edge-{pointer[0]}-{pointer[1]}.png"))
            window_in_place()


def check_sounds(test, toy, keys):
    """Checks that what the toy played is the cat's voice, then `keys` key sounds, then the
    farewell, and nothing else."""
    names = [n for _, n in toy.sounds()]
    test.assertEqual(len(names), keys + 2, names)
    test.assertEqual(names[0], "IDR_WAVE_GATO", names)
    test.assertTrue(set(names[1:-1]) <= KEY_SOUNDS, names)
    test.assertEqual(names[-1], "IDR_WAVE_TCHA", names)


def check_escape_ends(test, session, toy):
    """Sends Escape and checks that the toy exits with code 0 within 15 s; returns the seconds
    from the key to the exit."""
    sent = time.monotonic()
    session.input.send("key Escape")
    code, _ = session.wait_exit(toy.process, 15)
    ended = time.monotonic() - sent
    test.assertEqual(code, 0, session.stderr_of(toy.process)[-2000:])
    return ended


def check_two_keys_and_tab_then_escape(test, session, toy):
    """With the cat held at its corner on sway: a and 5 each paint the whole output a new colour,
    the cat staying there, and each plays a sound; Tab between them does nothing. Escape then
    ends the toy after its wait, and it played the cat, the two keys and the farewell."""
    session.input.send("key a")
    colour, corner = new_colour(session, MAROON)
    test.assertEqual(corner, HELD)
    toy.wait_recorded(toy.recorded_seconds() + 0.3, "the key's sound")
    session.input.send("key Tab")
    session.input.send("key 5")
    colour, corner = new_colour(session, colour)
    test.assertEqual(corner, HELD)
    toy.wait_recorded(toy.recorded_seconds() + 0.3, "the second key's sound")
    sent = time.monotonic()
    session.input.send("key Escape")
    toy.assert_ends_after_the_wait(test, sent)
    check_sounds(test, toy, keys=2)  # no Tab


def check_a_held_key_repeats(test, session, toy, output=None):
    """A key held down repeats the whole reaction: the output takes new colours one after another
    while it is held, and keeps the last once it is let go."""
    toy.wait_first_showing()
    session.input.send("keydown a")
    seen = [MAROON]

    def another():
        colour, _ = new_colour(session, seen[-1], output=output)
        seen.append(colour)
        return len(seen) > 4
    try:
        wait_until(another, 10, "four repeats of the held key")
    finally:
        session.input.send("keyup a")
    # Once the repeats have stopped (one may be on its way), the colour stays.
    def settled():
        first = session.screenshot(output).pixel(0, 400)
        time.sleep(0.5)
        return session.screenshot(output).pixel(0, 400) == first
    wait_until(settled, 5, "the colour kept once the key is up")


def check_the_animals(test, session, toy):
    """On sway, with the pointer held at the corner: the right button turns the cat into the dog
    and the left one back, each voice starting within 0.5 s of its click; the cat then follows
    the pointer out of the corner (through Xwayland, X's pointer is where the moves took it);
    Escape ends the toy, which played the cat, the dog, the cat and the farewell."""
    toy.wait_first_showing()
    session.input.send("move 3000 2000")
    shown(session, CAT, "the cat at the corner", at=HELD)
    toy.wait_recorded(toy.recorded_seconds() + 0.3, "the cat's voice")
    clicks = []
    for button, picture, name in [(273, DOG, "the dog"), (272, CAT, "the cat again")]:
        clicks.append(toy.recorded_seconds())
        session.input.send(f"click {button}")
        shown(session, picture, name, at=HELD)
        toy.wait_recorded(clicks[-1] + 0.3, "the voice")
    x, y = 399, 299
    for dx, dy in [(-60, -40), (-90, -90), (40, 30)]:
        session.input.send(f"move {dx} {dy}")
        x, y = x + dx, y + dy
        if toy.xwayland:
            wait_until(lambda: session.x_pointer() == (x, y), 5, f"the pointer at {x}, {y}")
        shown(session, CAT, f"the cat at {x - GRAB}, {y - GRAB}", at=(x - GRAB, y - GRAB))
    check_escape_ends(test, session, toy)
    sounds = toy.sounds()
    test.assertEqual([n for _, n in sounds],
                     ["IDR_WAVE_GATO", "IDR_WAVE_CAO", "IDR_WAVE_GATO", "IDR_WAVE_TCHA"], sounds)
    for (start, _), clicked in zip(sounds[1:3], clicks):
        test.assertTrue(0 <= start - clicked < 0.5, (start, clicked))


def check_a_second_start(test, start_toy):
    """For sway's default and for a config that focuses an activated window: with the toy
    (`start_toy(session)`) left on workspace 1, a second start exits with code 0 and no window
    while the first plays on; the first window then asks for attention (urgent), or so
    configured takes the focus and shows; back on workspace 1 it shows, and Escape ends it."""
    # sway only marks an activated window urgent unless told to focus it.
    for config, focused in [("", False), ("focus_on_window_activation focus", True)]:
        with test.subTest(config=config or "sway's default"), Sway(config=config) as s:
            toy = start_toy(s)
            toy.wait_first_showing()
            s.swaymsg("workspace", "2")
            wait_until(lambda: s.screenshot().count(MAROON) == 0, 5, "the other workspace")
            env = {"SDL_AUDIODRIVER": "dummy"}
            if toy.xwayland:
                env.update(s.x_env(), SDL_VIDEODRIVER="x11")
            second = s.start([s.kelpo], env, name="second")
            code, _ = s.wait_exit(second, 15)
            test.assertEqual(code, 0, s.stderr_of(second))
            test.assertEqual(s.window_of(second), None)
            test.assertIsNone(toy.process.poll())
            window = wait_until(lambda: (lambda w: w if w["urgent"] or w["focused"] else None)(
                s.window_of(toy.process)), 5, "the first window asking for attention")
            test.assertEqual(window["focused"], focused, window)
            if focused:
                toy.wait_first_showing()
            s.swaymsg("workspace", "1")
            toy.wait_first_showing()
            check_escape_ends(test, s, toy)


def check_the_end_when_sway_dies(test, session, toy, message):
    """sway killed under the toy once it shows: the toy ends with code 1 and one line on stderr
    (but for the disk audio driver's own), which starts with `message`."""
    toy.wait_first_showing()
    session.kill()
    code, _ = session.wait_exit(toy.process, 15)
    test.assertEqual(code, 1)
    lines = [l for l in session.stderr_of(toy.process).splitlines()
             if not l.startswith("CRITICAL:")]  # the disk audio driver's own two lines
    test.assertEqual(len(lines), 1, lines)
    test.assertTrue(lines[0].startswith(message), lines)


def check_a_late_pointer_is_held(session):
    """In a session started without a pointer, one that appears once the toy (through Xwayland)
    shows is held by the toy at (399, 299), and by the compositor too."""
    toy = ToyOnCompositor(session, xwayland=True)
    toy.wait_first_showing()
    session.start_input()
    session.input.send("move 5000 5000")
    wait_until(lambda: session.x_pointer() == (399, 299), 5, "the pointer held at the corner")
    check_way_back_from_the_corner(session)
