"""The real program against what a family's machine does to it: the X server dying under it, the
window system killing it, a second start while it plays, another program holding the pointer, a
screen it cannot draw on, no sound device, and a signal while the X server does not answer."""

import os
import shutil
import signal
import stat
import subprocess
import tempfile
import time
import unittest

from toy import MAROON, Toy
from xsession import XSession, socket_file, tool, wait_until


def stderr_lines(x, process):
    """The program's lines on stderr, without the notice SDL's disk audio driver prints."""
    return [l for l in x.stderr_of(process).strip().splitlines() if not l.startswith("CRITICAL:")]


def reachable_temp():
    """A folder for temporary files that programs of another uid can reach: the tests' own when
    every folder above it lets them through (a clone under /root does not), else /tmp."""
    path = base = os.path.realpath(tempfile.gettempdir())
    while path != "/":
        if not os.stat(path).st_mode & stat.S_IXOTH:
            return "/tmp"
        path = os.path.dirname(path)
    return base


def focused_window(x):
    """The window with the keyboard focus; None while the focus is on no window, where xdotool
    fails."""
    out = x.run("xdotool", "getwindowfocus", check=False).strip()
    return int(out) if out.isdigit() else None


def has_socket(pid):
    """True once the process holds a socket: the connection to the X server it is waiting on."""
    try:
        fds = os.listdir(f"/proc/{pid}/fd")
    except FileNotFoundError:
        return False
    for fd in fds:
        try:
            if os.readlink(f"/proc/{pid}/fd/{fd}").startswith("socket:"):
                return True
        except OSError:
            pass
    return False


class LostDisplay(unittest.TestCase):
    def assert_ended_for_the_lost_display(self, x, toy):
        code, _ = x.wait_exit(toy.process, 5)
        self.assertEqual(code, 1)
        lines = stderr_lines(x, toy.process)
        self.assertEqual(len(lines), 1, lines)
        self.assertIn("lost the connection to the X server", lines[0])

    def test_the_x_server_killed_under_it(self):
        for run in range(3):
            with self.subTest(run=run):
                with XSession(800, 600) as x:
                    made = socket_file(x.socket)
                    self.assertIsNotNone(made, "Xvfb made no " + x.socket)
                    toy = Toy(x)
                    toy.wait_first_showing()
                    x.xvfb.kill()
                    self.assert_ended_for_the_lost_display(x, toy)
                # The socket file the killed server could not remove goes with the session (one
                # there now is another server's, which took the display number since).
                self.assertNotEqual(socket_file(x.socket), made, x.socket + " left behind")

    def test_the_client_killed_by_the_window_system(self):
        with XSession(800, 600) as x:
            toy = Toy(x)
            toy.wait_first_showing()
            toy.probe("kill", toy.window)
            self.assert_ended_for_the_lost_display(x, toy)
            # The X server dropped the grab with the client.
            self.assertTrue(x.pointer_moves_freely())


class SecondStart(unittest.TestCase):
    def test_a_second_start_hands_over_to_the_one_playing(self):
        with XSession(800, 600) as x:
            toy = Toy(x)
            toy.wait_first_showing()
            pointer = x.pointer()
            x.run(tool("E2E_X11_PROBE"), "focus", "none")

            second = x.start([tool("KELPO")], {"SDL_AUDIODRIVER": "dummy"})
            code, _ = x.wait_exit(second, 10)
            self.assertEqual(code, 0, x.stderr_of(second))
            self.assertEqual(x.windows_of(second.pid), [])
            self.assertEqual(x.pointer(), pointer)
            self.assertEqual(int(x.xdotool("getwindowfocus")), toy.window)

            # The first one plays on: a key paints a new colour, Escape ends it.
            x.xdotool("key", "a")
            wait_until(lambda: x.screenshot().count(MAROON) == 0, 5, "a new colour")
            sent = time.monotonic()
            x.xdotool("key", "Escape")
            toy.assert_ends_after_the_wait(self, sent)

    def test_a_selection_owner_that_is_no_toy_does_not_stop_a_start(self):
        # Any client of the display can own the selection, of this user or, where the X server
        # lets it in, of another.
        for user in ("this user", "another user"):
            if user == "another user" and os.geteuid() != 0:
                continue
            with self.subTest(owner=user), XSession(800, 600) as x, \
                    tempfile.TemporaryDirectory(dir=reachable_temp()) as folder:
                owner = shutil.copy(tool("E2E_SELECTION_OWNER"), folder)
                os.chmod(folder, 0o755)
                args = [owner, "_KELPO_PLAYING"]
                if user == "another user":
                    args = ["setpriv", "--reuid=1", "--regid=1", "--clear-groups", "--"] + args
                holder = x.start(args)
                self.assertEqual(holder.stdout.readline().strip(), "owned")
                toy = Toy(x)
                toy.wait_first_showing()
                lines = stderr_lines(x, toy.process)
                self.assertEqual(len(lines), 1, lines)
                self.assertIn(f"_KELPO_PLAYING was held by process {holder.pid}", lines[0])
                self.assertIn("this start plays", lines[0])
                # The toy owns the selection now: a second start hands over to it.
                second = x.start([tool("KELPO")], {"SDL_AUDIODRIVER": "dummy"})
                code, _ = x.wait_exit(second, 10)
                self.assertEqual(code, 0, x.stderr_of(second))
                self.assertEqual(x.windows_of(second.pid), [])

    def test_a_client_taking_the_selection_does_not_let_a_second_toy_start(self):
        with XSession(800, 600) as x:
            toy = Toy(x)
            toy.wait_first_showing()
            thief = x.start([tool("E2E_SELECTION_OWNER"), "_KELPO_PLAYING"])
            self.assertEqual(thief.stdout.readline().strip(), "owned")
            # Held by the thief, or by nobody once it has gone, the selection would let a second
            # start play over the first.
            thief.kill()
            thief.wait()
            second = x.start([tool("KELPO")], {"SDL_AUDIODRIVER": "dummy"})
            code, _ = x.wait_exit(second, 10)
            self.assertEqual(code, 0, x.stderr_of(second))
            self.assertEqual(x.windows_of(second.pid), [])
            self.assertEqual(int(x.xdotool("getwindowfocus")), toy.window)
            lines = stderr_lines(x, toy.process)
            self.assertEqual(len(lines), 1, lines)
            self.assertIn("another program took _KELPO_PLAYING from the playing toy", lines[0])

    def test_the_focus_comes_back_when_it_falls_to_no_window(self):
        with XSession(800, 600) as x:
            toy = Toy(x)
            toy.wait_first_showing()
            for target in ("none", "0x1"):  # None, then PointerRoot
                x.run(tool("E2E_X11_PROBE"), "focus", target)
                wait_until(lambda: focused_window(x) == toy.window, 5,
                           f"the focus back from {target}")
            x.xdotool("key", "a")
            wait_until(lambda: x.screenshot().count(MAROON) == 0, 5, "a new colour")


class PointerHeldByAnotherProgram(unittest.TestCase):
    def test_a_refused_grab_is_said_once_and_taken_once_the_pointer_is_free(self):
        with XSession(800, 600) as x:
            holder = x.start([tool("E2E_X11_PROBE"), "grab"])
            self.assertEqual(holder.stdout.readline().strip(), "grabbed")
            toy = Toy(x)
            toy.wait_first_showing()
            # Every focus change makes the toy try the grab again.
            for _ in range(3):
                x.run(tool("E2E_X11_PROBE"), "focus", "none")
                wait_until(lambda: focused_window(x) == toy.window, 5,
                           "the focus back")
            x.xdotool("key", "a")
            wait_until(lambda: x.screenshot().count(MAROON) == 0, 5, "a new colour")
            lines = stderr_lines(x, toy.process)
            self.assertEqual(len(lines), 1, lines)
            self.assertIn("cannot hold the pointer", lines[0])

            holder.kill()
            holder.wait()
            x.run(tool("E2E_X11_PROBE"), "focus", "none")
            wait_until(lambda: not x.pointer_moves_freely(), 5, "the pointer held")
            x.xdotool("key", "Escape")
            code, _ = x.wait_exit(toy.process, 10)
            self.assertEqual(code, 0)
            self.assertEqual(len(stderr_lines(x, toy.process)), 1)


class UnusableScreen(unittest.TestCase):
    def test_an_8_bit_screen_is_refused_in_one_line(self):
        with XSession(800, 600, depth=8) as x:
            kelpo = x.start([tool("KELPO")], {"SDL_AUDIODRIVER": "dummy"})
            code, _ = x.wait_exit(kelpo, 20)
            self.assertEqual(code, 1)
            lines = stderr_lines(x, kelpo)
            self.assertEqual(len(lines), 1, lines)
            self.assertIn("cannot draw on this screen", lines[0])
            self.assertTrue(x.pointer_moves_freely())


class NoSoundDevice(unittest.TestCase):
    def test_without_a_sound_device_it_plays_in_silence_and_says_so_in_one_line(self):
        with XSession(800, 600) as x:
            # An ALSA configuration that defines no device at all, whatever cards the machine has.
            empty = os.path.join(x.workdir, "asound.conf")
            open(empty, "w").close()
            kelpo = x.start([tool("KELPO")], {"SDL_AUDIODRIVER": "alsa",
                                              "ALSA_CONFIG_PATH": empty})
            wait_until(lambda: x.screenshot().count(MAROON) > 0, 10, "the maroon window")
            x.xdotool("key", "a")
            wait_until(lambda: x.screenshot().count(MAROON) == 0, 5, "a new colour")
            x.xdotool("key", "Escape")
            code, _ = x.wait_exit(kelpo, 10)
            self.assertEqual(code, 0)
            lines = stderr_lines(x, kelpo)
            self.assertEqual(len(lines), 1, lines)
            self.assertIn("no sound device, the toy plays in silence", lines[0])


class ClosedStandardDescriptors(unittest.TestCase):
    def test_started_with_its_output_closed_it_plays_writes_its_line_and_ends(self):
        # As some launchers start programs. Before, the X connections took the closed fds, the
        # "no sound device" line went into one, and after Escape the program waited in
        # XCloseDisplay for ever. Escape, a close request and SIGTERM each end it.
        for closed, fds, end in ((">&- 2>&-", (1, 2), "Escape"),
                                 ("<&- >&- 2>&-", (0, 1, 2), "Escape"),
                                 (">&- 2>&-", (1, 2), "close"),
                                 (">&- 2>&-", (1, 2), "SIGTERM")):
            with self.subTest(closed=closed, end=end), XSession(800, 600) as x:
                empty = os.path.join(x.workdir, "asound.conf")
                open(empty, "w").close()
                kelpo = x.start(["sh", "-c", f'exec "$0" {closed}', tool("KELPO")],
                                {"SDL_AUDIODRIVER": "alsa", "ALSA_CONFIG_PATH": empty},
                                stdout=subprocess.DEVNULL)
                window = wait_until(lambda: x.windows_of(kelpo.pid), 10, "the play window")[0]
                wait_until(lambda: x.screenshot().count(MAROON) > 0, 10, "the maroon window")
                for fd in fds:
                    self.assertEqual(os.readlink(f"/proc/{kelpo.pid}/fd/{fd}"), "/dev/null")
                x.xdotool("key", "a")
                wait_until(lambda: x.screenshot().count(MAROON) == 0, 5, "a new colour")
                if end == "Escape":
                    x.xdotool("key", "Escape")
                elif end == "close":
                    x.run(tool("E2E_X11_PROBE"), "close", str(window))
                else:
                    kelpo.send_signal(signal.SIGTERM)
                code, _ = x.wait_exit(kelpo, 10)
                self.assertEqual(code, 0)
                self.assertTrue(x.pointer_moves_freely())


class SignalsAgainstAStoppedXServer(unittest.TestCase):
    def test_a_signal_ends_a_start_the_x_server_does_not_answer(self):
        for sig in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=sig.name), XSession(800, 600) as x:
                x.xvfb.send_signal(signal.SIGSTOP)
                kelpo = x.start([tool("KELPO")], {"SDL_AUDIODRIVER": "dummy"},
                                stdout=subprocess.DEVNULL)
                wait_until(lambda: has_socket(kelpo.pid), 10, "the program connecting")
                kelpo.send_signal(sig)
                code, _ = x.wait_exit(kelpo, 5)
                self.assertEqual(code, -sig)


    def test_a_close_road_that_hangs_is_cut_short(self):
        with XSession(800, 600) as x:
            toy = Toy(x)
            toy.wait_first_showing()
            x.xvfb.send_signal(signal.SIGSTOP)
            toy.process.send_signal(signal.SIGTERM)
            # Hiding the window waits on the X server for ever; the program ends by the signal
            # some seconds later instead.
            code, _ = x.wait_exit(toy.process, 30)
            self.assertEqual(code, -signal.SIGTERM)


if __name__ == "__main__":
    unittest.main()
