"""The real program through Xwayland on KDE's kwin 5.27, nested in an Xvfb of its own, with input
through kwin's fake-input protocol and close requests through its scripting: full screen, the
pointer hidden and held, keys and Tab, a held key, the start warp, the animals, Escape, a close
request, a second start and two outputs."""

import time
import unittest

from compositor import (HELD, Kwin, ToyOnCompositor, check_a_held_key_repeats, check_escape_ends,
                        check_the_animals, check_two_keys_and_tab_then_escape,
                        check_way_back_from_the_corner, skip_unless_runnable)
from pictures import CAT
from toy import GRAB, MAROON, covered_but_for_an_animal, shown
from xsession import wait_until


def xwayland_toy(session):
    """The toy started as an X client of the session's Xwayland."""
    return ToyOnCompositor(session, xwayland=True)


class XwaylandOnKwin(unittest.TestCase):
    def test_full_screen_holds_the_pointer_keys_repaint_and_escape_ends(self):
        with Kwin() as k:
            toy = xwayland_toy(k)
            toy.wait_first_showing().save_png(k.path("shown.png"))
            wait_until(lambda: "_NET_WM_STATE_FULLSCREEN" in k.x_state(toy.window), 10,
                       "the full-screen state")
            self.assertEqual(k.x_geometry(toy.window), (0, 0, 1920, 1080))
            self.assertEqual(toy.probe("cursor"), "hidden")

            k.input.send("move 3000 2000")
            shown(k, CAT, "the cat at the corner", at=HELD)
            self.assertEqual(k.x_pointer(), (399, 299))
            for move in ("move -5000 0", "move 0 -5000", "move 600 900"):
                k.input.send(move)
                x, y = k.x_pointer()
                self.assertTrue(0 <= x < 400 and 0 <= y < 300, (move, x, y))
            k.input.send("move 3000 2000")
            shown(k, CAT, "the cat back at the corner", at=HELD)
            check_two_keys_and_tab_then_escape(self, k, toy)

    def test_a_held_key_repeats_the_reaction(self):
        with Kwin() as k:
            toy = xwayland_toy(k)
            check_a_held_key_repeats(self, k, toy)
            check_escape_ends(self, k, toy)

    def test_the_start_warp_lands_with_the_pointer_starting_inside_the_corner(self):
        with Kwin() as k:
            k.move_pointer_to(100, 100)
            toy = xwayland_toy(k)
            toy.wait_first_showing()
            shown(k, CAT, "the cat at the corner, untouched", at=HELD)
            wait_until(lambda: k.x_pointer() == (399, 299), 5, "the pointer on the grab point")
            # As on mutter, the first motion after the start only brings the pointer into the
            # window, and the lock comes a moment later: nudged until it holds the pointer, which
            # carries the cat from its grab point.
            check_way_back_from_the_corner(k)
            x, y = k.x_pointer()
            shown(k, CAT, "the cat following", at=(x - GRAB, y - GRAB))
            check_escape_ends(self, k, toy)

    def test_the_animals_swap_on_the_buttons_with_their_voices_and_follow_the_pointer(self):
        with Kwin() as k:
            check_the_animals(self, k, xwayland_toy(k))

    def test_a_close_request_hides_the_window_and_ends_after_the_wait(self):
        with Kwin() as k:
            toy = xwayland_toy(k)
            toy.wait_first_showing()
            sent = time.monotonic()
            k.close_window()
            wait_until(lambda: toy.probe("mapped", toy.window) == "unmapped", 5,
                       "the window unmapped")
            self.assertIsNone(toy.process.poll(), "hidden before the program ends")
            toy.assert_ends_after_the_wait(self, sent)
            self.assertEqual(k.screenshot().count(MAROON), 0)

    def test_a_second_start_exits_and_leaves_the_first_playing(self):
        with Kwin() as k:
            toy = xwayland_toy(k)
            toy.wait_first_showing()
            second = k.start([k.kelpo], dict(k.x_env(), SDL_VIDEODRIVER="x11",
                                             SDL_AUDIODRIVER="dummy"), name="second")
            code, _ = k.wait_exit(second, 15)
            self.assertEqual(code, 0, k.stderr_of(second))
            self.assertEqual(k.x_windows_of(second), [])
            self.assertIsNone(toy.process.poll())
            toy.wait_first_showing()
            k.input.send("key a")
            wait_until(lambda: k.screenshot().count(MAROON) == 0, 5, "the first still playing")
            check_escape_ends(self, k, toy)


    def test_two_outputs_the_one_with_the_pointer_covered_and_holding_the_pointer(self):
        # kwin puts a new window on the output with the pointer, which Xwayland knows nothing of
        # until the pointer comes over one of its windows: the toy names no monitor, and its
        # screen is the output the window is put on, wherever Xwayland's primary monitor is.
        for output, other in [(1, 2), (2, 1)]:
            with self.subTest(output=output), Kwin(1280, 720, outputs=2) as k:
                left = k.output_rect(output)[0]
                k.move_pointer_to(left + 600, 400)
                toy = xwayland_toy(k)
                wait_until(lambda: covered_but_for_an_animal(k.screenshot(output)), 10,
                           f"output {output} covered, the cat on it")
                self.assertEqual(k.x_geometry(toy.window), (left, 0, 1280, 720))
                wait_until(lambda: k.x_pointer() == (left + 399, 299), 5,
                           "the pointer on the grab point")
                # A hand's first small motion brings the pointer into Xwayland's sight and the
                # lock a moment later (a first motion of thousands of pixels could carry kwin's
                # pointer onto the other output before that).
                check_way_back_from_the_corner(k, left)
                x, y = k.x_pointer()
                shown(k, CAT, "the cat following", at=(x - left - GRAB, y - GRAB), output=output)
                k.input.send("move 5000 5000")
                shown(k, CAT, "the cat at the corner", at=HELD, output=output)
                self.assertEqual(k.x_pointer(), (left + 399, 299))
                self.assertFalse(k.pointer_moves_freely())
                self.assertEqual(k.screenshot(other).count(MAROON), 0)
                check_escape_ends(self, k, toy)


if __name__ == "__main__":
    skip_unless_runnable(Kwin)
    unittest.main()
