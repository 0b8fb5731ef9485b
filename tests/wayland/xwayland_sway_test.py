"""The real program through Xwayland on sway 1.7 run headless, with a swaybar panel: the output
and its panel covered, the pointer hidden and held, keys and Tab, the animals, the endings, a
second start, sway gone, two outputs and an output of scale 2."""

import time
import unittest

from compositor import (BACKGROUND, BAR_COLOUR, Sway, ToyOnCompositor, check_way_back_from_the_corner,
                        skip_unless_runnable)
from pictures import CAT, DOG, place_of
from toy import GRAB, KEY_SOUNDS, MAROON, shown
from xsession import wait_until

HELD = (399 - GRAB, 299 - GRAB)  # the cat's corner with the pointer held at (399, 299)


def new_colour(session, old, picture=CAT):
    """Waits until the whole output is one colour other than `old`, but for `picture`, and
    returns (colour, the picture's corner)."""
    def look():
        shot = session.screenshot()
        colour = shot.pixel(0, shot.height - 1)
        if colour == old:
            return None
        corner = place_of(shot, picture, colour)
        return (colour, corner) if corner else None
    return wait_until(look, 10, f"a new colour in place of {old}")


class XwaylandOnSway(unittest.TestCase):
    def test_covers_the_output_and_panel_holds_the_pointer_keys_repaint_and_escape_ends(self):
        with Sway() as s:
            s.wait_panel().save_png(s.path("desktop.png"))
            toy = ToyOnCompositor(s, xwayland=True)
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

            # Each key paints the whole output a new colour; Tab does nothing at all.
            s.input.send("move 3000 2000")
            shown(s, CAT, "the cat back at the corner")
            s.input.send("key a")
            colour, corner = new_colour(s, MAROON)
            self.assertEqual(corner, HELD)
            toy.wait_recorded(toy.recorded_seconds() + 0.3, "the key's sound")
            s.input.send("key Tab")
            s.input.send("key 5")
            colour, corner = new_colour(s, colour)
            self.assertEqual(corner, HELD)
            toy.wait_recorded(toy.recorded_seconds() + 0.3, "the second key's sound")

            sent = time.monotonic()
            s.input.send("key Escape")
            toy.assert_ends_after_the_wait(self, sent)
            names = [n for _, n in toy.sounds()]
            self.assertEqual(names[0], "IDR_WAVE_GATO", names)
            self.assertEqual(len(names), 4, names)  # the cat, two keys, the farewell: no Tab
            self.assertTrue(set(names[1:3]) <= KEY_SOUNDS, names)
            self.assertEqual(names[3], "IDR_WAVE_TCHA", names)

    def test_the_start_warp_lands_with_the_pointer_starting_inside_the_corner(self):
        # The toy sends the pointer to the cat's grab point at the start; Xwayland drops a warp
        # made before the compositor's pointer has entered the window.
        with Sway() as s:
            s.move_pointer_to(100, 100)
            toy = ToyOnCompositor(s, xwayland=True)
            toy.wait_first_showing()
            shown(s, CAT, "the cat at the corner, untouched", at=HELD)
            wait_until(lambda: s.x_pointer() == (399, 299), 5, "the pointer on the grab point")
            s.input.send("move -10 -10")  # the cat is under the pointer: it follows at once
            shown(s, CAT, "the cat following", at=(HELD[0] - 10, HELD[1] - 10))

    def test_a_pointer_that_appears_after_the_start_is_held(self):
        with Sway(pointer=False) as s:
            toy = ToyOnCompositor(s, xwayland=True)
            toy.wait_first_showing()
            s.start_input()
            s.input.send("move 5000 5000")
            wait_until(lambda: s.x_pointer() == (399, 299), 5, "the pointer held at the corner")
            check_way_back_from_the_corner(s)

    def test_the_animals_swap_on_the_buttons_with_their_voices_and_follow_the_pointer(self):
        with Sway() as s:
            toy = ToyOnCompositor(s, xwayland=True)
            toy.wait_first_showing()
            s.input.send("move 3000 2000")
            shown(s, CAT, "the cat at the corner", at=HELD)
            toy.wait_recorded(toy.recorded_seconds() + 0.3, "the cat's voice")
            clicks = []
            for button, picture, name in [(273, DOG, "the dog"), (272, CAT, "the cat again")]:
                clicks.append(toy.recorded_seconds())
                s.input.send(f"click {button}")
                shown(s, picture, name, at=HELD)
                toy.wait_recorded(clicks[-1] + 0.3, "the voice")
            px, py = 399, 299
            for dx, dy in [(-60, -40), (-90, -90), (40, 30)]:
                s.input.send(f"move {dx} {dy}")
                px, py = px + dx, py + dy
                wait_until(lambda: s.x_pointer() == (px, py), 5, f"the pointer at {px}, {py}")
                shown(s, CAT, f"the cat at {px - GRAB}, {py - GRAB}",
                      at=(px - GRAB, py - GRAB))
            s.input.send("key Escape")
            code, _ = s.wait_exit(toy.process, 15)
            self.assertEqual(code, 0, s.stderr_of(toy.process))
            sounds = toy.sounds()
            self.assertEqual([n for _, n in sounds],
                             ["IDR_WAVE_GATO", "IDR_WAVE_CAO", "IDR_WAVE_GATO", "IDR_WAVE_TCHA"],
                             sounds)
            for (start, _), clicked in zip(sounds[1:3], clicks):
                self.assertTrue(0 <= start - clicked < 0.5, (start, clicked))

    def test_a_close_request_hides_the_window_and_ends_after_the_wait(self):
        with Sway() as s:
            toy = ToyOnCompositor(s, xwayland=True)
            toy.wait_first_showing()
            sent = time.monotonic()
            s.swaymsg(f"[pid={toy.process.pid}]", "kill")  # WM_DELETE_WINDOW for an X window
            wait_until(lambda: s.window_of(toy.process) is None, 5, "the window gone")
            self.assertIsNone(toy.process.poll(), "hidden before the program ends")
            self.assertEqual(s.screenshot().count(MAROON), 0)
            toy.assert_ends_after_the_wait(self, sent)

    def test_a_second_start_exits_and_leaves_the_first_playing(self):
        # sway only marks an asking window urgent unless told to focus it.
        for config, focused in [("", False), ("focus_on_window_activation focus", True)]:
            with self.subTest(config=config or "sway's default"), Sway(config=config) as s:
                toy = ToyOnCompositor(s, xwayland=True)
                toy.wait_first_showing()
                s.swaymsg("workspace", "2")
                wait_until(lambda: s.screenshot().count(MAROON) == 0, 5, "the other workspace")
                second = s.start([s.kelpo], dict(s.x_env(), SDL_VIDEODRIVER="x11",
                                                 SDL_AUDIODRIVER="dummy"), name="second")
                code, _ = s.wait_exit(second, 15)
                self.assertEqual(code, 0, s.stderr_of(second))
                self.assertIsNone(toy.process.poll())
                window = wait_until(lambda: (lambda w: w if w["urgent"] or w["focused"] else None)(
                    s.window_of(toy.process)), 5, "the first window asking for attention")
                self.assertEqual(window["focused"], focused, window)
                if focused:
                    toy.wait_first_showing()
                s.swaymsg("workspace", "1")
                toy.wait_first_showing()
                s.input.send("key Escape")
                self.assertEqual(s.wait_exit(toy.process, 15)[0], 0)

    def test_when_sway_dies_the_toy_ends_with_one_line_and_code_1(self):
        with Sway() as s:
            toy = ToyOnCompositor(s, xwayland=True)
            toy.wait_first_showing()
            s.kill()
            code, _ = s.wait_exit(toy.process, 15)
            self.assertEqual(code, 1)
            lines = [l for l in s.stderr_of(toy.process).splitlines()
                     if not l.startswith("CRITICAL:")]  # the disk audio driver's own two lines
            self.assertEqual(len(lines), 1, lines)
            self.assertTrue(lines[0].startswith("kelpo: "), lines)

    def test_two_outputs_one_covered_and_holding_the_pointer(self):
        with Sway(1280, 720) as s:
            s.swaymsg("create_output")
            # Placed by hand: sway would otherwise move the first output right of the second.
            s.swaymsg("output HEADLESS-1 position 0 0, output HEADLESS-2 mode 1024x768 position "
                      "1280 0")
            wait_until(lambda: len(s.outputs()) == 2 and s.layout_size() == (2304, 768), 10,
                       "the second output on the right")
            s.wait_panel()
            # On the output the toy covers: Xwayland sees a pointer on another output only once
            # it reaches one of its windows.
            s.move_pointer_to(600, 400)
            toy = ToyOnCompositor(s, xwayland=True)

            def covered():
                box = s.screenshot("HEADLESS-1").box_other_than(MAROON)
                return box and box[2] - box[0] <= CAT.width and box[3] - box[1] <= CAT.height
            wait_until(covered, 10, "the first output covered, the cat on it")
            s.input.send("move 5000 5000")
            # The cat may show on the way there (the first showing puts it off the pointer).
            wait_until(lambda: place_of(s.screenshot("HEADLESS-1"), CAT, MAROON) == HELD, 10,
                       "the cat at the corner")
            other = s.screenshot("HEADLESS-2")
            self.assertEqual(other.count(MAROON), 0)
            self.assertGreater(other.count(BAR_COLOUR), 0)
            self.assertGreater(other.count(BACKGROUND), 1024 * 700)
            self.assertEqual(s.x_pointer(), (399, 299))
            s.input.send("key Escape")
            self.assertEqual(s.wait_exit(toy.process, 15)[0], 0)

    def test_an_output_of_scale_2_is_covered_and_holds_the_pointer(self):
        with Sway() as s:
            s.swaymsg("output", "HEADLESS-1", "scale", "2")
            wait_until(lambda: s.outputs()[0]["scale"] == 2, 10, "scale 2")
            s.wait_panel()
            toy = ToyOnCompositor(s, xwayland=True)

            def covered():
                shot = s.screenshot()
                box = shot.box_other_than(MAROON)
                # Xwayland's X screen is the output's logical size, drawn twice as large.
                return box and box[2] - box[0] <= 2 * CAT.width and shot.count(BAR_COLOUR) == 0
            wait_until(covered, 10, "the output covered, the cat on it")
            s.input.send("move 5000 5000")
            wait_until(lambda: s.x_pointer() == (399, 299), 5, "the pointer held at the corner")
            s.input.send("key Escape")
            self.assertEqual(s.wait_exit(toy.process, 15)[0], 0)


if __name__ == "__main__":
    skip_unless_runnable(Sway)
    unittest.main()
