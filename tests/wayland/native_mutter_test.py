"""The real program as a native Wayland client of mutter 43 (GNOME's compositor) run headless,
with input through mutter's remote-desktop interface: full screen on the first monitor of one
and of two, the pointer locked (and so held and hidden), keys and Escape, and a pointer on the
second monitor held through the toy's cover there.

mutter shows no screenshot without a screen-cast stream, and a native window has no X window to
read back, so what is checked is the conversation itself (the program's WAYLAND_DEBUG trace):
the size mutter configures the window to once it asked for the full-screen state, the pointer
lock it grants, the relative motion that then reaches the program; and the sounds and the
exit."""

import re
import unittest

from compositor import Mutter, check_escape_ends, check_sounds, skip_unless_runnable
from toy import Toy
from xsession import tool, wait_until

LAYOUTS = [
    ("one monitor", ((1920, 1080),)),
    ("two monitors", ((1280, 720), (1024, 768))),
]


class NativeToy(Toy):
    """The program on the session's Wayland display, tracing its protocol traffic."""

    def __init__(self, session):
        self.x = session
        self.recording = session.path(f"audio-{len(session.processes)}.raw")
        kelpo = session.copy_in(tool("KELPO"))
        self.process = session.start([kelpo], {"SDL_AUDIODRIVER": "disk",
                                               "SDL_DISKAUDIOFILE": self.recording,
                                               "WAYLAND_DEBUG": "client"}, name="kelpo")

    def trace(self):
        return self.x.stderr_of(self.process)

    def wait_trace(self, pattern, what, after=0):
        """Waits until the trace has a line matching `pattern` past offset `after`; returns the
        match."""
        def found():
            if self.process.poll() is not None:
                raise AssertionError(f"the toy ended: {self.trace()[-2000:]}")
            return re.compile(pattern, re.M).search(self.trace(), after)
        return wait_until(found, 15, what)


class NativeOnMutter(unittest.TestCase):
    def test_full_screen_on_the_first_monitor_pointer_locked_keys_and_escape(self):
        for name, monitors in LAYOUTS:
            with self.subTest(layout=name), Mutter(monitors) as m:
                toy = NativeToy(m)
                width, height = monitors[0]
                asked = toy.wait_trace(r"-> xdg_toplevel@\d+\.set_fullscreen\(", "the request")
                # Two states (activated, full screen) at the monitor's size.
                toy.wait_trace(rf"xdg_toplevel@\d+\.configure\({width}, {height}, array\[8\]\)",
                               "full screen on the first monitor", asked.end())
                self.assertEqual(m.x_windows_of(toy.process), [], "a native window, not X")
                # mutter makes its virtual pointer on the first motion, which it then loses;
                # the pointer enters the window, which is granted the lock, on a later one.
                m.input.send("move 3000 2000")

                def locked():
                    m.input.send("move -1 -1")
                    return re.search(r"zwp_locked_pointer_v1@\d+\.locked\(\)", toy.trace())
                wait_until(locked, 15, "the pointer locked", interval=0.3)
                moved = len(toy.trace())
                m.input.send("move -20 -20")
                toy.wait_trace(r"relative_motion\(\d+, \d+, -20\.0+, -20\.0+",
                               "the locked pointer's motion", moved)
                toy.wait_recorded(toy.recorded_seconds() + 0.3, "the cat's voice")
                m.input.send("key a")
                toy.wait_recorded(toy.recorded_seconds() + 0.3, "the key's sound")

                self.assertGreaterEqual(check_escape_ends(self, m, toy), 1.5)
                check_sounds(self, toy, keys=1)

    def test_a_pointer_on_the_other_monitor_is_held_through_a_cover_and_carries_the_cat(self):
        # mutter puts the window on the first monitor wherever the pointer is, and locks the
        # pointer only for the surface it is over, in the window with the focus: the toy covers
        # the second monitor with a see-through full-screen window of its own, which takes the
        # focus, and the pointer is locked there.
        with Mutter(((1280, 720), (1024, 768))) as m:
            m.move_pointer_to(1280 + 500, 400)
            toy = NativeToy(m)
            toy.wait_trace(r"xdg_toplevel@\d+\.configure\(1280, 720, array\[8\]\)",
                           "the play window full screen on the first monitor")
            cover = toy.wait_trace(r"-> xdg_toplevel@(\d+)\.set_fullscreen\(wl_output",
                                   "a cover asked for over an output")
            toplevel = cover.group(1)
            role = re.search(rf"xdg_surface@(\d+)\.get_toplevel\(new id xdg_toplevel@{toplevel}\)",
                             toy.trace())
            surface = re.search(rf"get_xdg_surface\(new id xdg_surface@{role.group(1)}, "
                                rf"wl_surface@(\d+)\)", toy.trace()).group(1)
            toy.wait_trace(rf"xdg_toplevel@{toplevel}\.configure\(1024, 768, array\[8\]\)",
                           "the cover full screen on the second monitor", cover.end())
            # The cover takes the pointer, and the lock is made and granted there: the pointer
            # goes nowhere, and its motion is the toy's.
            m.input.send("move 3000 2000")
            lock = toy.wait_trace(rf"lock_pointer\(new id zwp_locked_pointer_v1@(\d+), "
                                  rf"wl_surface@{surface},", "the lock on the cover")

            def locked():
                m.input.send("move -1 -1")
                return re.search(rf"zwp_locked_pointer_v1@{lock.group(1)}\.locked\(\)",
                                 toy.trace())
            wait_until(locked, 15, "the lock on the cover granted", interval=0.3)
            m.input.send("move 3000 2000")
            # Held at (399, 299), the cat's grab point under it: moved back, the cat follows.
            moved = len(toy.trace())
            m.input.send("move -20 -20")
            toy.wait_trace(r"wl_subsurface@\d+\.set_position\(279, 179\)", "the cat moved",
                           moved)
            self.assertGreaterEqual(check_escape_ends(self, m, toy), 1.5)


if __name__ == "__main__":
    skip_unless_runnable(Mutter)
    unittest.main()
