"""The play window of the real program: the screen it fills, the pointer it confines and hides,
and the close request that ends it."""

import subprocess
import tempfile
import time
import unittest

from pictures import CAT
from toy import CONFINEMENT, MAROON, Toy, inside_confinement
from xsession import XSession, own_desktop, tool


class PlayWindow(unittest.TestCase):
    def test_fills_the_screen_confines_the_pointer_and_closes_on_request(self):
        for width, height in [(1024, 768), (1280, 1024)]:
            with self.subTest(screen=f"{width}x{height}"), XSession(width, height) as x:
                toy = Toy(x)
                shot = toy.wait_first_showing()
                shot.save_png(f"{x.workdir}/shown.png")
                # Maroon everywhere but for the one picture on it.
                self.assertGreater(shot.count(MAROON), width * height - CAT.width * CAT.height)
                self.assertEqual(toy.probe("cursor"), "hidden")

                self.assertTrue(inside_confinement(x.pointer()), x.pointer())
                for move in (["mousemove_relative", 600, 500], ["mousemove", 900, 700],
                             ["mousemove", 0, 0], ["mousemove_relative", "--", -40, -40],
                             ["mousemove", width - 1, height - 1]):
                    x.xdotool(*move)
                    self.assertTrue(inside_confinement(x.pointer()), (move, x.pointer()))
                x.xdotool("mousemove", 900, 700)
                self.assertEqual(x.pointer(), (CONFINEMENT[2] - 1, CONFINEMENT[3] - 1))

                sent = time.monotonic()
                # The time from the request to the unmap as the probe saw both, without the
                # starts of probe processes that a loaded machine stretches.
                hidden = float(toy.probe("closed", toy.window))
                self.assertIsNone(toy.process.poll(), "hidden only by the exit")
                self.assertLess(hidden, 1.0)
                self.assertEqual(x.screenshot().count(MAROON), 0)
                # FormClose waits 1500 ms before the program ends.
                toy.assert_ends_after_the_wait(self, sent)

    def test_without_a_display_it_says_so_in_one_line_and_fails(self):
        for extra in ({}, {"DISPLAY": ":99.0"}):  # none set, and one nobody serves
            with self.subTest(env=extra), tempfile.TemporaryDirectory() as folder:
                env = own_desktop(folder)  # no DISPLAY, WAYLAND_DISPLAY or SDL_VIDEODRIVER
                run = subprocess.run([tool("KELPO")], env=dict(env, **extra),
                                     capture_output=True, text=True, timeout=20)
                self.assertNotEqual(run.returncode, 0)
                lines = run.stderr.strip().splitlines()
                self.assertEqual(len(lines), 1, run.stderr)
                self.assertIn("needs a display", lines[0])

    def test_a_video_driver_sdl_does_not_have_is_named(self):
        # With an X server answering, the fault is the name, not the display.
        with XSession(800, 600) as x:
            for asked in ("nonsense", "nonsense,other"):
                with self.subTest(asked=asked):
                    run = subprocess.run([tool("KELPO")], env=dict(x.env, SDL_VIDEODRIVER=asked),
                                         capture_output=True, text=True, timeout=20)
                    self.assertEqual(run.returncode, 1)
                    lines = run.stderr.strip().splitlines()
                    self.assertEqual(len(lines), 1, run.stderr)
                    self.assertIn(f"SDL_VIDEODRIVER={asked} asks for a video driver SDL does not "
                                  "have", lines[0])
                    self.assertIn("x11", lines[0])
                    self.assertNotIn("no X server answered", lines[0])


if __name__ == "__main__":
    unittest.main()
