"""The real program through Xwayland on mutter 43 (GNOME's compositor) run headless, with input
through mutter's remote-desktop interface: full screen on the primary monitor, the pointer
hidden and held, keys, and Escape. mutter shows no screenshot without a screen-cast stream, so
the pictures checked are the play window's own pixels, and its place and state are what mutter,
as Xwayland's window manager, gave it."""

import unittest

from compositor import (HELD, Mutter, ToyOnCompositor, check_a_late_pointer_is_held,
                        check_escape_ends, check_sounds, check_way_back_from_the_corner,
                        skip_unless_runnable)
from pictures import CAT, place_of
from toy import MAROON, shown
from xsession import wait_until

LAYOUTS = [
    ("one monitor", ((1920, 1080),)),
    ("two monitors", ((1920, 1080), (1280, 1024))),
]


class XwaylandOnMutter(unittest.TestCase):
    def test_full_screen_on_the_primary_monitor_pointer_held_keys_and_escape(self):
        for name, monitors in LAYOUTS:
            with self.subTest(layout=name), Mutter(monitors) as m:
                toy = ToyOnCompositor(m, xwayland=True)
                toy.wait_first_showing().save_png(m.path("shown.png"))
                width, height = monitors[0]
                wait_until(lambda: "_NET_WM_STATE_FULLSCREEN" in m.x_state(toy.window), 10,
                           "the full-screen state")
                self.assertEqual(m.x_geometry(toy.window), (0, 0, width, height))
                self.assertEqual(toy.probe("cursor"), "hidden")

                # On mutter the first motion after the start only brings the pointer into the
                # window, where the start warp puts it on the cat, and the lock comes a moment
                # later: nudged until the lock holds it, as a pointer that has just appeared.
                check_way_back_from_the_corner(m)
                m.input.send("move 5000 5000")
                wait_until(lambda: m.x_pointer() == (399, 299), 5, "the pointer held")
                m.input.send("move -5000 -5000")
                wait_until(lambda: m.x_pointer() == (0, 0), 5, "the pointer at the top left")
                m.input.send("move 5000 5000")
                wait_until(lambda: m.x_pointer() == (399, 299), 5, "the pointer held again")
                shown(toy, CAT, "the cat at the corner", at=HELD)

                # A key paints the whole window a new colour, but for the cat.
                toy.wait_recorded(toy.recorded_seconds() + 0.3, "the cat's voice")
                m.input.send("key a")

                def repainted():
                    shot = toy.screenshot()
                    colour = shot.pixel(width - 1, height - 1)
                    return colour != MAROON and place_of(shot, CAT, colour)
                self.assertEqual(wait_until(repainted, 10, "the key's colour"), HELD)
                toy.wait_recorded(toy.recorded_seconds() + 0.3, "the key's sound")

                self.assertGreaterEqual(check_escape_ends(self, m, toy), 1.5)
                check_sounds(self, toy, keys=1)

    def test_a_pointer_that_appears_after_the_start_is_held(self):
        with Mutter(pointer=False) as m:
            check_a_late_pointer_is_held(m)

    def test_a_second_start_brings_the_first_forward_and_exits(self):
        with Mutter() as m:
            toy = ToyOnCompositor(m, xwayland=True)
            toy.wait_first_showing()
            other = m.start(["xmessage", "-geometry", "400x200+600+400", "another program"],
                            m.x_env(), name="xmessage")
            window = wait_until(lambda: m.x_run("xdotool", "search", "--onlyvisible", "--class",
                                                "Xmessage", check=False).split(), 10,
                                "the other program's window")[0]
            window = int(window)
            wait_until(lambda: m.active_x_window() == window, 10, "the other program in front")
            second = m.start([m.kelpo], dict(m.x_env(), SDL_VIDEODRIVER="x11",
                                             SDL_AUDIODRIVER="dummy"), name="second")
            code, _ = m.wait_exit(second, 15)
            self.assertEqual(code, 0, m.stderr_of(second))
            wait_until(lambda: m.active_x_window() == toy.window, 10, "the toy in front again")
            self.assertIn("_NET_WM_STATE_FULLSCREEN", m.x_state(toy.window))
            self.assertIsNone(toy.process.poll())
            check_escape_ends(self, m, toy)


if __name__ == "__main__":
    skip_unless_runnable(Mutter)
    unittest.main()
