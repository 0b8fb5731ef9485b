"""The real program as a native Wayland client of weston 10 (with its desktop shell's panel) or of
KDE's kwin 5.27, each nested in an Xvfb of its own: full screen over the output, the pointer held
and warped at the start, keys and Tab, a held key, the animals, the cat carried past the top and
left edges, Escape's end with exit 0 and nothing printed but the sound driver's lines (no crash,
no protocol error), a close request that hides the window at once, a second start, a scaled
output (kwin 1.5, weston 2) played in physical pixels, and two outputs.

    native_nested_test.py weston|kwin [unittest arguments]
"""

import os
import signal
import sys
import time
import unittest

from compositor import (BAR_COLOUR, HELD, Kwin, ToyOnCompositor, Weston,
                        check_a_held_key_repeats, check_escape_ends, check_the_animals,
                        check_the_cat_past_the_edges, check_two_keys_and_tab_then_escape,
                        new_colour, skip_unless_runnable)
from pictures import CAT, place_of
from toy import MAROON, covered_but_for_an_animal, shown
from xsession import tool, wait_until

SESSIONS = {"weston": Weston, "kwin": Kwin}
# The scales each compositor can give its nested output: kwin's fractional ones (which it tells
# clients through wp_fractional_scale_v1), weston's integer ones.
SCALES = {Weston: (2, 3), Kwin: (1.25, 1.5)}


class NativeToy(ToyOnCompositor):
    """The toy on the session's Wayland display. A nested compositor names its windows to no
    tool, so the window waited for is the program running; its showing is seen on screen."""

    def __init__(self, session, extra_env=None):
        session.window_of = lambda process: process.poll() is None
        super().__init__(session, xwayland=False, extra_env=extra_env)


def printed(session, toy):
    """What the toy printed but for the disk audio driver's own two lines."""
    return [l for l in session.stderr_of(toy.process).splitlines() if not l.startswith("CRITICAL:")]


def host_cursor(session):
    """"hidden" or "visible": the pointer's shape on the Xvfb. kwin shows its own pointer there,
    as the output window's X cursor (weston draws its pointer into the output's picture and hides
    the X one)."""
    if not hasattr(session, "x11_probe"):
        session.x11_probe = session.copy_in(tool("E2E_X11_PROBE"))
    return session.host_run(session.x11_probe, "cursor").strip()


def physical(session, motion, scale):
    """The physical pixels the toy moves its pointer by for a motion of `motion` sent by the
    session's input: weston's comes from the Xvfb's pointer, in the output window's physical
    pixels (weston divides it by the scale, the toy multiplies it back), kwin's fake input is
    in logical pixels."""
    return motion * scale if isinstance(session, Kwin) else motion


class NativeNested(unittest.TestCase):
    session_class = Weston

    def test_covers_the_output_holds_the_pointer_keys_repaint_and_escape_ends_with_nothing_printed(
            self):
        with self.session_class() as s:
            if isinstance(s, Weston):
                s.wait_panel()
            # The pointer starts inside the corner, away from the cat's grab point: the start's
            # warp has to land for the cat to follow from the first move.
            s.move_pointer_to(100, 100)
            toy = NativeToy(s)
            shot = toy.wait_first_showing()
            shot.save_png(s.path("shown.png"))
            self.assertEqual(shot.count(BAR_COLOUR), 0)
            self.assertEqual(place_of(shot, CAT, MAROON), HELD)
            s.input.send("move -10 -10")
            shown(s, CAT, "the cat moved with the pointer", at=(HELD[0] - 10, HELD[1] - 10))

            # Hidden and held: no arrow however far the pointer is sent, and sent far right and
            # down, the cat stops with its grab point at (399, 299).
            self.assertFalse(s.pointer_moves_freely())
            if isinstance(s, Kwin):
                self.assertEqual(s.ask("workspace.activeClient.fullScreen"), ["true"])
                self.assertEqual(host_cursor(s), "hidden")
            s.input.send("move 3000 2000")
            shown(s, CAT, "the cat at the corner", at=HELD)
            check_two_keys_and_tab_then_escape(self, s, toy)
            if isinstance(s, Kwin):
                self.assertEqual(host_cursor(s), "visible", "the arrow back after the end")
            self.assertEqual(printed(s, toy), [])

    def test_a_held_key_repeats_the_reaction(self):
        with self.session_class() as s:
            toy = NativeToy(s)
            check_a_held_key_repeats(self, s, toy)
            check_escape_ends(self, s, toy)
            self.assertEqual(printed(s, toy), [])

    def test_the_animals_swap_on_the_buttons_with_their_voices_and_follow_the_pointer(self):
        with self.session_class() as s:
            toy = NativeToy(s)
            check_the_animals(self, s, toy)
            self.assertEqual(printed(s, toy), [])

    def test_the_cat_carried_past_the_top_and_left_edges_leaves_the_window_in_place(self):
        # At scale 1 and at the session's scale, where the picture's place past the edge is a
        # fraction of a logical pixel. weston names its windows' places to no tool: there the
        # screen's edges are the check (a window moved by the overhang shows the desktop in a
        # band along them).
        for scale in (1, SCALES[self.session_class][-1]):
            with self.subTest(scale=scale), self.session_class(scale=scale) as s:
                toy = NativeToy(s)
                toy.wait_first_showing()
                if isinstance(s, Kwin):
                    rect = s.active_window_rect()
                    self.assertEqual(rect, (0, 0) + tuple(round(v / scale) for v in s.output_size))
                    in_place = lambda: self.assertEqual(s.active_window_rect(), rect)  # noqa: E731
                else:
                    in_place = lambda: None  # noqa: E731
                check_the_cat_past_the_edges(self, s, toy, in_place, physical(s, 1, scale))
                check_escape_ends(self, s, toy)
                self.assertEqual(printed(s, toy), [])

    def test_a_close_request_hides_the_window_at_once_and_ends_after_the_wait(self):
        # kwin asks as its Alt+F4 does (xdg_toplevel.close). weston 10 never asks a native window
        # to close: its shells have no binding or decoration that would, and the only ending it
        # offers a client is SIGKILL (super+K). A logout sends SIGTERM, which the toy takes as the
        # same close request: that is what is asked here.
        with self.session_class() as s:
            toy = NativeToy(s)
            toy.wait_first_showing()
            sent = time.monotonic()
            if isinstance(s, Kwin):
                s.close_window()  # two D-Bus calls, a third of a second on a loaded machine
            else:
                os.kill(toy.process.pid, signal.SIGTERM)
            asked = time.monotonic()
            # Looked at in a small patch away from the cat, which is read in a tenth of the time
            # the whole output takes on a loaded machine; the whole output once it is gone.
            wait_until(lambda: s.screenshot(area=(900, 500, 64, 64)).count(MAROON) == 0, 5,
                       "the window gone", interval=0.01)
            hidden = time.monotonic() - asked
            self.assertIsNone(toy.process.poll(), "hidden before the program ends")
            self.assertLess(hidden, 1.0)
            self.assertEqual(s.screenshot().count(MAROON), 0)
            toy.assert_ends_after_the_wait(self, sent)
            self.assertEqual(printed(s, toy), [])

    def test_a_second_start_exits_and_the_first_plays_on(self):
        # kwin grants the second start's xdg-activation token: the first window, minimized, comes
        # back in front. weston 10 has no xdg-activation: the first plays on as it was.
        with self.session_class() as s:
            toy = NativeToy(s)
            toy.wait_first_showing()
            if isinstance(s, Kwin):
                s.script("workspace.activeClient.minimized = true;")
                wait_until(lambda: s.screenshot().count(MAROON) == 0, 5, "the window minimized")
            second = s.start([s.kelpo], {"SDL_AUDIODRIVER": "dummy"}, name="second")
            code, _ = s.wait_exit(second, 15)
            self.assertEqual(code, 0, s.stderr_of(second))
            self.assertEqual(printed(s, toy), [])
            self.assertIsNone(toy.process.poll())
            toy.wait_first_showing()
            s.input.send("key a")
            new_colour(s, MAROON)
            check_escape_ends(self, s, toy)

    def test_a_scaled_output_is_played_in_physical_pixels(self):
        # The whole output takes each colour, the cat keeps its own size in the output's
        # 1920 x 1080 pixels and the pointer's corner is 400 x 300 of them.
        for scale in SCALES[self.session_class]:
            with self.subTest(scale=scale), self.session_class(scale=scale) as s:
                toy = NativeToy(s)
                shot = toy.wait_first_showing()
                self.assertEqual((shot.width, shot.height), (1920, 1080))
                s.input.send("move 5000 5000")
                shown(s, CAT, "the cat at the corner, at its own size", at=HELD)
                # Whole logical pixels at every scale here: weston hands on the Xvfb pointer's
                # motion over its scale in 256ths of a pixel (wl_fixed), so 20 at scale 3 may
                # reach the toy as a hair more than 20 physical pixels and floor to 21.
                s.input.send("move -24 -12")
                moved = (round(physical(s, 24, scale)), round(physical(s, 12, scale)))
                shown(s, CAT, "the cat moved", at=(HELD[0] - moved[0], HELD[1] - moved[1]))
                s.input.send("move 3000 2000")
                shown(s, CAT, "the cat back at the corner", at=HELD)
                colour = MAROON
                for key in "ab":
                    s.input.send("key " + key)
                    colour, corner = new_colour(s, colour)  # everywhere, but for the cat
                    self.assertEqual(corner, HELD)
                s.screenshot().save_png(s.path(f"scale-{scale}.png"))
                check_escape_ends(self, s, toy)
                self.assertEqual(printed(s, toy), [])

    def test_two_outputs_the_one_with_the_pointer_covered_and_holding_it(self):
        # kwin and weston put a new full-screen window on the output with the pointer: the
        # pointer is over the window from the start, and held there.
        for output, other in [(1, 2), (2, 1)]:
            with self.subTest(output=output), self.session_class(1280, 720, outputs=2) as s:
                if isinstance(s, Weston):
                    s.wait_panel()
                left = s.output_rect(output)[0]
                s.move_pointer_to(left + 600, 400)
                toy = NativeToy(s)
                wait_until(lambda: covered_but_for_an_animal(s.screenshot(output)), 10,
                           f"output {output} covered, the cat on it")
                s.input.send("move 5000 5000")
                shown(s, CAT, "the cat at the corner", at=HELD, output=output)
                s.input.send("move -10 -10")
                shown(s, CAT, "the cat moved", at=(HELD[0] - 10, HELD[1] - 10), output=output)
                # Sent to the far corner of the second output, the pointer stays held (on the
                # first, the nested weston would take the Xvfb pointer's crossing into the
                # other output's window as the pointer leaving, which ends a lock).
                if output == 2:
                    self.assertFalse(s.pointer_moves_freely())
                self.assertEqual(s.screenshot(other).count(MAROON), 0)
                check_escape_ends(self, s, toy)
                self.assertEqual(printed(s, toy), [])


if __name__ == "__main__":
    name = sys.argv.pop(1) if len(sys.argv) > 1 and sys.argv[1] in SESSIONS else "weston"
    NativeNested.session_class = SESSIONS[name]
    skip_unless_runnable(SESSIONS[name])
    unittest.main()
