"""The real program through Xwayland on sway 1.7 run headless, with a swaybar panel: the output
and its panel covered, the pointer hidden and held, keys and Tab, the animals, the endings, a
second start, sway gone, two outputs and an output of scale 2."""

import time
import unittest

from compositor import (BACKGROUND, BAR_COLOUR, HELD, Sway, ToyOnCompositor,
                        check_a_late_pointer_is_held, check_a_second_start, check_escape_ends,
                        check_the_animals, check_the_end_when_sway_dies,
                        check_two_keys_and_tab_then_escape, skip_unless_runnable)
from pictures import CAT, place_of
from toy import MAROON, covered_but_for_an_animal, shown
from xsession import wait_until


def xwayland_toy(session):
    """The toy started as an X client of the session's Xwayland."""
    return ToyOnCompositor(session, xwayland=True)


class XwaylandOnSway(unittest.TestCase):
    def test_covers_the_output_and_panel_holds_the_pointer_keys_repaint_and_escape_ends(self):
        with Sway() as s:
            s.wait_panel().save_png(s.path("desktop.png"))
            toy = xwayland_toy(s)
            shot = toy.wait_first_showing()
            shot.save_png(s.path("shown.png"))
            self.assertEqual(shot.count(BAR_COLOUR), 0)
            self.assertEqual(s.window_of(toy.process)["fullscreen_mode"], 1)
            self.assertEqual(toy.probe("cursor"), "hidden")

            # Moved far right and down, the pointer stops at the corner of its 400 x 300 and the
            # cat follows it there.
            s.input.send("move 3000 2000")
            shown(s, CAT, "the cat at the corner", at=HELD)
            self.assertEqual(s.x_pointer(), (399, 299))
            for move in ("move -5000 0", "move 0 -5000", "move 600 900"):
                s.input.send(move)
                x, y = s.x_pointer()
                self.assertTrue(0 <= x < 400 and 0 <= y < 300, (move, x, y))

            s.input.send("move 3000 2000")
            shown(s, CAT, "the cat back at the corner")
            check_two_keys_and_tab_then_escape(self, s, toy)

    def test_the_start_warp_lands_with_the_pointer_starting_inside_the_corner(self):
        # The toy sends the pointer to the cat's grab point at the start; Xwayland drops a warp
        # made before the compositor's pointer has entered the window.
        with Sway() as s:
            s.move_pointer_to(100, 100)
            toy = xwayland_toy(s)
            toy.wait_first_showing()
            shown(s, CAT, "the cat at the corner, untouched", at=HELD)
            wait_until(lambda: s.x_pointer() == (399, 299), 5, "the pointer on the grab point")
            s.input.send("move -10 -10")  # the cat is under the pointer: it follows at once
            shown(s, CAT, "the cat following", at=(HELD[0] - 10, HELD[1] - 10))

    def test_a_pointer_that_appears_after_the_start_is_held(self):
        with Sway(pointer=False) as s:
            check_a_late_pointer_is_held(s)

    def test_the_animals_swap_on_the_buttons_with_their_voices_and_follow_the_pointer(self):
        with Sway() as s:
            check_the_animals(self, s, xwayland_toy(s))

    def test_a_close_request_hides_the_window_and_ends_after_the_wait(self):
        with Sway() as s:
            toy = xwayland_toy(s)
            toy.wait_first_showing()
            sent = time.monotonic()
            s.swaymsg(f"[pid={toy.process.pid}]", "kill")  # WM_DELETE_WINDOW for an X window
            wait_until(lambda: s.window_of(toy.process) is None, 5, "the window gone")
            self.assertIsNone(toy.process.poll(), "hidden before the program ends")
            self.assertEqual(s.screenshot().count(MAROON), 0)
            toy.assert_ends_after_the_wait(self, sent)

    def test_a_second_start_exits_and_leaves_the_first_playing(self):
        check_a_second_start(self, xwayland_toy)

    def test_when_sway_dies_the_toy_ends_with_one_line_and_code_1(self):
        with Sway() as s:
            check_the_end_when_sway_dies(self, s, xwayland_toy(s), "kelpo: ")

    def test_two_outputs_the_focused_one_covered_and_holding_the_pointer(self):
        # sway puts a new full-screen window on the focused output; the pointer starts on it
        # (Xwayland sees a pointer on another output only once it reaches one of its windows).
        # The screen is that output, wherever Xwayland's primary monitor is.
        for focused, other, left in [("HEADLESS-1", "HEADLESS-2", 0),
                                     ("HEADLESS-2", "HEADLESS-1", 1280)]:
            with self.subTest(focused=focused), Sway(1280, 720) as s:
                s.add_second_output()
                s.swaymsg("focus output " + focused)
                s.wait_panel()
                s.move_pointer_to(left + 300, 400)
                toy = xwayland_toy(s)
                wait_until(lambda: covered_but_for_an_animal(s.screenshot(focused)), 10,
                           f"{focused} covered, the cat on it")
                s.input.send("move 5000 5000")
                # The cat may show on the way there (the first showing puts it off the pointer).
                wait_until(lambda: place_of(s.screenshot(focused), CAT, MAROON) == HELD, 10,
                           "the cat at the corner")
                self.assertEqual(s.x_pointer(), (left + 399, 299))
                shot = s.screenshot(other)
                self.assertEqual(shot.count(MAROON), 0)
                self.assertGreater(shot.count(BAR_COLOUR), 0)
                self.assertGreater(shot.count(BACKGROUND), shot.width * shot.height * 0.9)
                check_escape_ends(self, s, toy)

    def test_an_output_of_scale_2_is_covered_and_holds_the_pointer(self):
        with Sway() as s:
            s.scale_output(2)
            s.wait_panel()
            toy = xwayland_toy(s)

            def covered():
                shot = s.screenshot()
                box = shot.box_other_than(MAROON)
                # Xwayland's X screen is the output's logical size, drawn twice as large.
                return box and box[2] - box[0] <= 2 * CAT.width and shot.count(BAR_COLOUR) == 0
            wait_until(covered, 10, "the output covered, the cat on it")
            s.input.send("move 5000 5000")
            wait_until(lambda: s.x_pointer() == (399, 299), 5, "the pointer held at the corner")
            check_escape_ends(self, s, toy)


if __name__ == "__main__":
    skip_unless_runnable(Sway)
    unittest.main()
