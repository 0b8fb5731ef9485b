"""The real program as a native Wayland client of sway 1.7 run headless, with a swaybar panel:
full screen over the output and its panel, the pointer hidden, held and warped, keys and Tab, the
animals, the endings, a second start, sway gone, two outputs (played on the focused one) and an
output of scale 2."""

import time
import unittest

from compositor import BACKGROUND, BAR_COLOUR, Sway, ToyOnCompositor, skip_unless_runnable
from pictures import CAT, DOG, place_of
from toy import GRAB, KEY_SOUNDS, MAROON, shown
from xsession import wait_until

HELD = (399 - GRAB, 299 - GRAB)  # the cat's corner with the pointer held at (399, 299)


def new_colour(session, old, picture=CAT, output=None):
    """Waits until the whole output is one colour other than `old`, but for `picture`, and
    returns (colour, the picture's corner)."""
    def look():
        shot = session.screenshot(output)
        colour = shot.pixel(0, shot.height - 1)
        if colour == old:
            return None
        corner = place_of(shot, picture, colour)
        return (colour, corner) if corner else None
    return wait_until(look, 10, f"a new colour in place of {old}")


def native_toy(session, **env):
    toy = ToyOnCompositor(session, xwayland=False, extra_env=env)
    window = session.window_of(toy.process)
    if window.get("shell") != "xdg_shell":
        raise AssertionError(f"not a native window: {window}")
    return toy


class NativeOnSway(unittest.TestCase):
    def test_covers_the_output_and_panel_holds_the_pointer_keys_repaint_and_escape_ends(self):
        with Sway() as s:
            s.wait_panel()
            # The pointer starts inside the corner, away from the cat's grab point: the start's
            # warp has to land for the cat to follow from the first move.
            s.move_pointer_to(100, 100)
            toy = native_toy(s)
            shot = toy.wait_first_showing()
            shot.save_png(s.path("shown.png"))
            self.assertEqual(shot.count(BAR_COLOUR), 0)
            self.assertEqual(s.window_of(toy.process)["fullscreen_mode"], 1)
            self.assertEqual(place_of(shot, CAT, MAROON), HELD)
            s.input.send("move -10 -10")
            shown(s, CAT, "the cat moved with the pointer", at=(HELD[0] - 10, HELD[1] - 10))

            # Hidden and held: the compositor draws no arrow however far the pointer is sent,
            # and moved far right and down, the cat stops with its grab point at (399, 299).
            self.assertFalse(s.pointer_moves_freely())
            s.input.send("move 3000 2000")
            shown(s, CAT, "the cat at the corner", at=HELD)
            # Sent far left and up, off the cat, the pointer stops at (0, 0): from there it is
            # back on the cat's grab point by the way it went, and takes the cat along again.
            # Sent at once, the three motions reach the toy together: each stops at the edge in
            # turn, not their sum.
            s.input.send("move -5000 -5000 399 299 -10 -10")
            shown(s, CAT, "the cat moved again", at=(HELD[0] - 10, HELD[1] - 10))
            s.input.send("move 3000 2000")
            shown(s, CAT, "the cat back at the corner", at=HELD)

            # Each key paints the whole output a new colour; Tab does nothing at all.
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
            self.assertEqual(len(names), 4, names)  # the cat, two keys, the farewell: no Tab
            self.assertEqual(names[0], "IDR_WAVE_GATO", names)
            self.assertTrue(set(names[1:3]) <= KEY_SOUNDS, names)
            self.assertEqual(names[3], "IDR_WAVE_TCHA", names)
            self.assertTrue(s.pointer_moves_freely(), "the pointer is free after the end")

    def test_the_animals_swap_on_the_buttons_with_their_voices_and_follow_the_pointer(self):
        with Sway() as s:
            toy = native_toy(s)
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
            x, y = 399, 299
            for dx, dy in [(-60, -40), (-90, -90), (40, 30)]:
                s.input.send(f"move {dx} {dy}")
                x, y = x + dx, y + dy
                shown(s, CAT, f"the cat at {x - GRAB}, {y - GRAB}", at=(x - GRAB, y - GRAB))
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
            toy = native_toy(s)
            toy.wait_first_showing()
            sent = time.monotonic()
            s.swaymsg(f"[pid={toy.process.pid}]", "kill")  # xdg_toplevel.close
            wait_until(lambda: s.screenshot().count(MAROON) == 0, 5, "the window gone")
            self.assertIsNone(toy.process.poll(), "hidden before the program ends")
            toy.assert_ends_after_the_wait(self, sent)

    def test_a_second_start_exits_and_brings_the_first_forward_where_sway_lets_it(self):
        # sway only marks an activated window urgent unless told to focus it.
        for config, focused in [("", False), ("focus_on_window_activation focus", True)]:
            with self.subTest(config=config or "sway's default"), Sway(config=config) as s:
                toy = native_toy(s)
                toy.wait_first_showing()
                s.swaymsg("workspace", "2")
                wait_until(lambda: s.screenshot().count(MAROON) == 0, 5, "the other workspace")
                second = s.start([s.kelpo], {"SDL_AUDIODRIVER": "dummy"}, name="second")
                code, _ = s.wait_exit(second, 15)
                self.assertEqual(code, 0, s.stderr_of(second))
                self.assertEqual(s.window_of(second), None)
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
            toy = native_toy(s)
            toy.wait_first_showing()
            s.kill()
            code, _ = s.wait_exit(toy.process, 15)
            self.assertEqual(code, 1)
            lines = [l for l in s.stderr_of(toy.process).splitlines()
                     if not l.startswith("CRITICAL:")]  # the disk audio driver's own two lines
            self.assertEqual(len(lines), 1, lines)
            self.assertTrue(lines[0].startswith("kelpo: lost the connection to the Wayland "
                                                "compositor"), lines)

    def test_two_outputs_the_focused_one_covered_holding_the_pointer_and_repainted(self):
        # sway puts a new full-screen window on the focused output. The second output's scale:
        # the screen, the corner and the cat are that output's physical pixels, motion its
        # logical ones.
        for focused, other, scale in [("HEADLESS-1", "HEADLESS-2", 1),
                                      ("HEADLESS-2", "HEADLESS-1", 1),
                                      ("HEADLESS-2", "HEADLESS-1", 2)]:
            with self.subTest(focused=focused, scale=scale), Sway(1280, 720) as s:
                s.swaymsg("create_output")
                # Placed by hand: sway would otherwise move the first output right of the second.
                s.swaymsg(f"output HEADLESS-1 position 0 0, output HEADLESS-2 mode 1024x768 "
                          f"position 1280 0 scale {scale}")
                layout = (1280 + 1024 // scale, max(720, 768 // scale))
                wait_until(lambda: len(s.outputs()) == 2 and s.layout_size() == layout, 10,
                           "the second output on the right")
                s.swaymsg("focus output " + focused)
                s.wait_panel()
                toy = native_toy(s)
                area = next(o["rect"] for o in s.outputs() if o["name"] == focused)
                window = wait_until(lambda: (lambda w: w if w and w["rect"] == area else None)(
                    s.window_of(toy.process)), 10, f"the window over {focused}")
                self.assertEqual(window["fullscreen_mode"], 1, window)

                # The pointer is held in that output's corner, and the cat follows it there.
                s.input.send("move 5000 5000")
                shown(s, CAT, "the cat at the corner", at=HELD, output=focused)
                s.screenshot().save_png(s.path(f"two-outputs-{focused}-{scale}.png"))
                moved = 10 * (scale if focused == "HEADLESS-2" else 1)
                s.input.send("move -10 -10")
                shown(s, CAT, "the cat moved", at=(HELD[0] - moved, HELD[1] - moved),
                      output=focused)
                s.input.send("move 3000 2000")
                shown(s, CAT, "the cat back at the corner", at=HELD, output=focused)
                s.input.send("key a")
                colour, corner = new_colour(s, MAROON, output=focused)
                self.assertEqual(corner, HELD)

                # The other output keeps its panel and background.
                shot = s.screenshot(other)
                self.assertEqual(shot.count(MAROON) + shot.count(colour), 0)
                self.assertGreater(shot.count(BAR_COLOUR), 0)
                self.assertGreater(shot.count(BACKGROUND), shot.width * shot.height * 0.9)
                s.input.send("key Escape")
                self.assertEqual(s.wait_exit(toy.process, 15)[0], 0, s.stderr_of(toy.process))

    def test_an_output_of_scale_2_is_played_in_physical_pixels(self):
        with Sway() as s:
            s.swaymsg("output", "HEADLESS-1", "scale", "2")
            wait_until(lambda: s.outputs()[0]["scale"] == 2, 10, "scale 2")
            s.wait_panel()
            toy = native_toy(s)
            # The screen is the output's 1920 x 1080 pixels: the cat keeps its own size, and the
            # pointer's corner is 400 x 300 of them.
            s.input.send("move 5000 5000")
            shown(s, CAT, "the cat at the corner, at its own size", at=HELD)
            s.input.send("move -50 -30")
            shown(s, CAT, "the cat moved", at=(HELD[0] - 100, HELD[1] - 60))
            s.input.send("key Escape")
            self.assertEqual(s.wait_exit(toy.process, 15)[0], 0)


if __name__ == "__main__":
    skip_unless_runnable(Sway)
    unittest.main()
