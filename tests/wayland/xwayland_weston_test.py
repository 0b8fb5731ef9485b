"""The real program through Xwayland on weston 10, nested in an Xvfb of its own where X input
(xdotool) drives it, with its desktop shell's panel: the output and its panel covered, the
pointer hidden and held, keys and Tab, a held key, the start warp, the animals, Escape, a close
request, a second start and two outputs."""

import time
import unittest

from compositor import (BACKGROUND, BAR_COLOUR, HELD, Weston, ToyOnCompositor,
                        check_a_held_key_repeats, check_escape_ends, check_the_animals,
                        check_two_keys_and_tab_then_escape, skip_unless_runnable)
from pictures import CAT
from toy import MAROON, covered_but_for_an_animal, shown
from xsession import wait_until


def xwayland_toy(session):
    """The toy started as an X client of the session's Xwayland."""
    return ToyOnCompositor(session, xwayland=True)


class XwaylandOnWeston(unittest.TestCase):
    def test_covers_the_output_and_panel_holds_the_pointer_keys_repaint_and_escape_ends(self):
        with Weston() as w:
            w.wait_panel()
            toy = xwayland_toy(w)
            shot = toy.wait_first_showing()
            shot.save_png(w.path("shown.png"))
            self.assertEqual(shot.count(BAR_COLOUR), 0)
            wait_until(lambda: "_NET_WM_STATE_FULLSCREEN" in w.x_state(toy.window), 10,
                       "the full-screen state")
            self.assertEqual(w.x_geometry(toy.window), (0, 0, 1920, 1080))
            self.assertEqual(toy.probe("cursor"), "hidden")

            w.input.send("move 3000 2000")
            shown(w, CAT, "the cat at the corner", at=HELD)
            self.assertEqual(w.x_pointer(), (399, 299))
            for move in ("move -5000 0", "move 0 -5000", "move 600 900"):
                w.input.send(move)
                x, y = w.x_pointer()
                self.assertTrue(0 <= x < 400 and 0 <= y < 300, (move, x, y))
            w.input.send("move 3000 2000")
            shown(w, CAT, "the cat back at the corner", at=HELD)
            check_two_keys_and_tab_then_escape(self, w, toy)

    def test_a_held_key_repeats_the_reaction(self):
        with Weston() as w:
            toy = xwayland_toy(w)
            check_a_held_key_repeats(self, w, toy)
            check_escape_ends(self, w, toy)

    def test_the_start_warp_lands_with_the_pointer_starting_inside_the_corner(self):
        with Weston() as w:
            w.move_pointer_to(100, 100)
            toy = xwayland_toy(w)
            toy.wait_first_showing()
            shown(w, CAT, "the cat at the corner, untouched", at=HELD)
            wait_until(lambda: w.x_pointer() == (399, 299), 5, "the pointer on the grab point")
            w.input.send("move -10 -10")  # the cat is under the pointer: it follows at once
            shown(w, CAT, "the cat following", at=(HELD[0] - 10, HELD[1] - 10))
            check_escape_ends(self, w, toy)

    def test_the_animals_swap_on_the_buttons_with_their_voices_and_follow_the_pointer(self):
        with Weston() as w:
            check_the_animals(self, w, xwayland_toy(w))

    def test_a_close_request_hides_the_window_and_ends_after_the_wait(self):
        with Weston() as w:
            toy = xwayland_toy(w)
            toy.wait_first_showing()
            sent = time.monotonic()
            toy.probe("close", toy.window)  # WM_DELETE_WINDOW, as weston's window manager sends
            wait_until(lambda: toy.probe("mapped", toy.window) == "unmapped", 5,
                       "the window unmapped")
            self.assertIsNone(toy.process.poll(), "hidden before the program ends")
            toy.assert_ends_after_the_wait(self, sent)
            # weston 10 takes an unmapped X window off the screen only once Xwayland destroys
            # its surface, which Xwayland does a second after the unmap: the picture goes by
            # the end.
            self.assertEqual(w.screenshot().count(MAROON), 0)

    def test_a_second_start_exits_and_leaves_the_first_playing(self):
        with Weston() as w:
            toy = xwayland_toy(w)
            toy.wait_first_showing()
            second = w.start([w.kelpo], dict(w.x_env(), SDL_VIDEODRIVER="x11",
                                             SDL_AUDIODRIVER="dummy"), name="second")
            code, _ = w.wait_exit(second, 15)
            self.assertEqual(code, 0, w.stderr_of(second))
            self.assertEqual(w.x_windows_of(second), [])
            self.assertIsNone(toy.process.poll())
            toy.wait_first_showing()
            w.input.send("key a")
            wait_until(lambda: w.screenshot().count(MAROON) == 0, 5, "the first still playing")
            check_escape_ends(self, w, toy)

    def test_two_outputs_the_one_with_the_pointer_covered_and_holding_the_pointer(self):
        # weston's shell puts a new full-screen window on the output the pointer is on.
        for output, other in [(1, 2), (2, 1)]:
            with self.subTest(output=output), Weston(1280, 720, outputs=2) as w:
                w.wait_panel()
                left = w.output_rect(output)[0]
                w.move_pointer_to(left + 600, 400)
                toy = xwayland_toy(w)
                wait_until(lambda: covered_but_for_an_animal(w.screenshot(output)), 10,
                           f"output {output} covered, the cat on it")
                w.input.send("move 5000 5000")
                shown(w, CAT, "the cat at the corner", at=HELD, output=output)
                self.assertEqual(w.x_pointer(), (left + 399, 299))
                w.input.send("move -10 -10")
                shown(w, CAT, "the cat moved", at=(HELD[0] - 10, HELD[1] - 10), output=output)
                shot = w.screenshot(other)
                self.assertEqual(shot.count(MAROON), 0)
                self.assertGreater(shot.count(BAR_COLOUR), 0)
                self.assertGreater(shot.count(BACKGROUND), shot.width * shot.height * 0.9)
                check_escape_ends(self, w, toy)


if __name__ == "__main__":
    skip_unless_runnable(Weston)
    unittest.main()
