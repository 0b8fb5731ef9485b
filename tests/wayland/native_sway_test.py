"""The real program as a native Wayland client of sway 1.7 run headless, with a swaybar panel:
full screen over the output and its panel, the pointer hidden, held and warped, keys and Tab, the
animals, the endings, a second start, sway gone, two outputs (played on the focused one) and
outputs of scale 1.25, 1.5, 2 and 3."""

import re
import time
import unittest

from compositor import (BACKGROUND, BAR_COLOUR, HELD, Session, Sway, ToyOnCompositor,
                        check_a_second_start, check_the_cat_past_the_edges,
                        check_escape_ends, check_the_animals, check_the_end_when_sway_dies,
                        check_two_keys_and_tab_then_escape, new_colour, skip_unless_runnable)
from pictures import CAT, place_of
from toy import MAROON, shown
from xsession import wait_until


# What SDL's Wayland driver loaded for its OpenGL windows, which a native toy must not map.
GL_LIBRARIES = ("libGL", "libEGL", "libgallium", "libLLVM")


def mapped_gl_libraries(process):
    """The GL, EGL, Mesa and LLVM libraries in the process's memory map."""
    with open(f"/proc/{process.pid}/maps") as f:
        return sorted({line.split()[-1] for line in f
                       if any(f"/{name}" in line for name in GL_LIBRARIES)})


def own_lines(process):
    """What the toy said on stderr, but for the disk audio driver's own two lines."""
    return [line for line in Session.stderr_of(process).splitlines()
            if not line.startswith("CRITICAL:")]


def native_toy(session, **env):
    """The toy started as a native Wayland client of `session`, checked to be one (xdg_shell)."""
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
            self.assertEqual(mapped_gl_libraries(toy.process), [])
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

            check_two_keys_and_tab_then_escape(self, s, toy)
            self.assertTrue(s.pointer_moves_freely(), "the pointer is free after the end")
            # No crash, no protocol error, nothing from libwayland at the end.
            self.assertEqual(own_lines(toy.process), [])

    def test_the_animals_swap_on_the_buttons_with_their_voices_and_follow_the_pointer(self):
        with Sway() as s:
            check_the_animals(self, s, native_toy(s))

    def test_the_cat_carried_past_the_top_and_left_edges_leaves_the_window_in_place(self):
        # The cat follows the pointer less its grab point: with the pointer held at (0, 0) or
        # near the left edge, the picture's subsurface reaches past the window. Its window
        # geometry keeps sway from widening the window by the overhang and moving it right and
        # down, which left a black band along the left and top edges.
        with Sway() as s:
            toy = native_toy(s)
            toy.wait_first_showing()
            output = s.outputs()[0]["rect"]
            check_the_cat_past_the_edges(self, s, toy, lambda: self.assertEqual(
                s.window_of(toy.process)["rect"], output))
            check_escape_ends(self, s, toy)
            self.assertEqual(own_lines(toy.process), [])

    def test_a_close_request_hides_the_window_and_ends_after_the_wait(self):
        with Sway() as s:
            toy = native_toy(s)
            toy.wait_first_showing()
            sent = time.monotonic()
            s.swaymsg(f"[pid={toy.process.pid}]", "kill")  # xdg_toplevel.close

            # sway unmaps the window (it leaves the tree) while the program still runs: asked
            # of sway, which answers in milliseconds where a screenshot and the counting of its
            # pixels take longer than the farewell on a loaded machine. The screen then shows it
            # gone.
            def unmapped():
                window = s.window_of(toy.process)
                running = toy.process.poll() is None
                return (running,) if window is None else None
            running, = wait_until(unmapped, 5, "the window unmapped", interval=0.02)
            self.assertTrue(running, "hidden before the program ends")
            wait_until(lambda: s.screenshot().count(MAROON) == 0, 5, "the window gone")
            toy.assert_ends_after_the_wait(self, sent)

    def test_a_second_start_exits_and_brings_the_first_forward_where_sway_lets_it(self):
        check_a_second_start(self, native_toy)

    def test_when_sway_dies_the_toy_ends_with_one_line_and_code_1(self):
        with Sway() as s:
            check_the_end_when_sway_dies(self, s, native_toy(s),
                                         "kelpo: lost the connection to the Wayland compositor")

    def test_two_outputs_the_focused_one_covered_holding_the_pointer_and_repainted(self):
        # sway puts a new full-screen window on the focused output. The second output's scale:
        # the screen, the corner and the cat are that output's physical pixels, motion its
        # logical ones.
        for focused, other, scale in [("HEADLESS-1", "HEADLESS-2", 1),
                                      ("HEADLESS-2", "HEADLESS-1", 1),
                                      ("HEADLESS-2", "HEADLESS-1", 2)]:
            with self.subTest(focused=focused, scale=scale), Sway(1280, 720) as s:
                s.add_second_output(scale)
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
                check_escape_ends(self, s, toy)

    def test_a_held_key_repeats_its_whole_reaction_at_the_rate_sway_gives(self):
        # Wayland leaves repeating to the client: sway sends the rate (here 10 a second after
        # 300 ms) and the toy repeats each key's reaction, a new colour (one commit of the colour
        # buffer on the window's surface) and a sound, until the key is let go.
        config = "input type:keyboard {\n repeat_rate 10\n repeat_delay 300\n}"
        with Sway(config=config) as s:
            toy = native_toy(s, WAYLAND_DEBUG="client")
            toy.wait_first_showing()
            trace = toy.x.stderr_of(toy.process)
            window = re.search(r"-> wl_surface@(\d+)\.attach\(wl_buffer", trace).group(1)
            colours = re.compile(rf"-> wl_surface@{window}\.attach\(wl_buffer")
            before = len(colours.findall(trace))
            s.input.send("press a")
            time.sleep(1.3)
            s.input.send("release a")
            time.sleep(0.5)
            held = len(colours.findall(toy.x.stderr_of(toy.process))) - before
            time.sleep(0.5)
            after = len(colours.findall(toy.x.stderr_of(toy.process))) - before
            self.assertEqual(after, held, "no repeat once the key is up")
            # The press and about ten repeats (a loaded machine may merge two into one frame).
            self.assertGreaterEqual(held, 6)
            self.assertLessEqual(held, 14)
            check_escape_ends(self, s, toy)
            # The cat, the press, the farewell, and repeats' sounds between (each cut off by the
            # next after 100 ms, which the finder does not always tell).
            self.assertGreaterEqual(len(toy.sounds()), 4, "a sound for the repeats too")

    def test_every_scale_is_played_in_physical_pixels(self):
        # sway 1.7 tells clients the next integer scale (2 for 1.25 and 1.5) and draws at the
        # output's own: the toy takes that from the output's size over the window's. The whole
        # output takes each colour, the cat keeps its own size in the output's 1920 x 1080 pixels
        # and the pointer's corner is 400 x 300 of them; motion comes in logical pixels.
        for scale in (1.25, 1.5, 2, 3):
            with self.subTest(scale=scale), Sway() as s:
                s.scale_output(scale)
                s.wait_panel()
                toy = native_toy(s)
                s.input.send("move 5000 5000")
                shown(s, CAT, "the cat at the corner, at its own size", at=HELD)
                s.input.send("move -20 -12")
                moved = (round(20 * scale), round(12 * scale))
                shown(s, CAT, "the cat moved", at=(HELD[0] - moved[0], HELD[1] - moved[1]))
                s.input.send("move 3000 2000")
                colour = MAROON
                for key in "ab":
                    s.input.send("key " + key)
                    colour, corner = new_colour(s, colour)  # everywhere, but for the cat
                    self.assertEqual(corner, HELD)
                s.screenshot().save_png(s.path(f"scale-{scale}.png"))
                check_escape_ends(self, s, toy)
                self.assertEqual(own_lines(toy.process), [])


if __name__ == "__main__":
    skip_unless_runnable(Sway)
    unittest.main()
