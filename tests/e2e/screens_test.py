"""The real program on the screens and desktops people have: screens larger than 1024 x 768, two
monitors side by side, and window managers with their panels."""

import unittest

from pictures import CAT, DOG, place_of
from toy import CONFINEMENT, GRAB, MAROON, Toy, inside_confinement, shown
from xsession import XSession, wait_until


class Screens(unittest.TestCase):
    def test_on_every_screen_the_pointer_carries_the_cat_and_a_right_press_brings_the_dog(self):
        # The cat appears where the pointer, sent to its grab point, is held at the corner of
        # its reach, and the move that reports brings the grab point under it: on the larger
        # screens too, where the middle of the screen lies out of the pointer's reach.
        for width, height in [(1024, 768), (1366, 768), (1920, 1080)]:
            with self.subTest(screen=f"{width}x{height}"), XSession(width, height) as x:
                toy = Toy(x)
                toy.wait_first_showing()
                self.assertEqual(x.pointer(), (CONFINEMENT[2] - 1, CONFINEMENT[3] - 1))
                shown(x, CAT, "the cat", at=(399 - GRAB, 299 - GRAB))
                toy.wait_recorded(toy.recorded_seconds() + 0.3, "the cat's voice")

                for dx, dy in [(-20, -10), (-5, -30), (15, 25)]:
                    x.xdotool("mousemove_relative", "--", dx, dy)
                    px, py = x.pointer()
                    shown(x, CAT, f"the cat at {px - GRAB}, {py - GRAB}",
                          at=(px - GRAB, py - GRAB))
                corner = (px - GRAB, py - GRAB)
                clicked = toy.recorded_seconds()
                x.xdotool("click", 3)
                shown(x, DOG, "the dog", at=corner)
                toy.wait_recorded(clicked + 0.5, "the dog's bark")
                sounds = toy.sounds()
                self.assertEqual([n for _, n in sounds], ["IDR_WAVE_GATO", "IDR_WAVE_CAO"],
                                 sounds)
                self.assertTrue(0 <= sounds[1][0] - clicked < 0.25, (sounds, clicked))

    def test_two_monitors_only_the_primary_one_is_covered_and_holds_the_pointer(self):
        with XSession(2048, 768) as x:
            x.set_monitors([("left", 0, 1024, 768, False), ("right", 1024, 1024, 768, True)])
            toy = Toy(x)
            right = (1024, 0, 1024, 768)
            # The right monitor alone is the screen: the cat where a 1024 x 768 screen has it.
            shown(x, CAT, "the cat on the right monitor", at=(399 - GRAB, 299 - GRAB),
                  area=right)
            shot = x.screenshot()
            shot.save_png(f"{x.workdir}/monitors.png")
            self.assertEqual(shot.crop(0, 0, 1024, 768).count(MAROON), 0)
            self.assertEqual(x.pointer(), (1024 + 399, 299))
            for target, held in [((0, 0), (1024, 0)), ((2047, 767), (1423, 299)),
                                 ((500, 100), (1024, 100)), ((1350, 700), (1350, 299))]:
                x.xdotool("mousemove", *target)
                self.assertEqual(x.pointer(), held, target)
            # The last move lands on the cat and carries it.
            shown(x, CAT, "the cat under the pointer", at=(1350 - 1024 - GRAB, 299 - GRAB),
                  area=right)
            x.xdotool("key", "Escape")
            code, _ = x.wait_exit(toy.process, 10)
            self.assertEqual(code, 0, x.stderr_of(toy.process))

    def test_under_a_window_manager_the_window_covers_its_panel_and_holds_the_pointer(self):
        desktops = [("openbox with tint2", [["openbox"], ["tint2"]]), ("icewm", [["icewm"]])]
        for name, programs in desktops:
            with self.subTest(desktop=name), XSession(1024, 768) as x:
                x.start_desktop(programs).save_png(f"{x.workdir}/desktop.png")
                toy = Toy(x)
                # The whole screen is the window's colour but for the cat: no panel shows.
                toy.wait_first_showing()
                shown(x, CAT, "the cat under the pointer", at=(399 - GRAB, 299 - GRAB))
                x.screenshot().save_png(f"{x.workdir}/covered.png")
                for move in (["mousemove", 900, 700], ["mousemove", 10, 765]):
                    x.xdotool(*move)
                    self.assertTrue(inside_confinement(x.pointer()), (move, x.pointer()))
                toy.wait_recorded(toy.recorded_seconds() + 0.3, "the cat's voice")
                cat = place_of(x.screenshot(), CAT, MAROON)

                # Another program in front, then the play window again: all as it was, and no
                # second activation (no voice).
                other = x.start(["xmessage", "-geometry", "300x100+600+500", "another program"])
                window = wait_until(lambda: x.run("xdotool", "search", "--onlyvisible", "--name",
                                                  "^another program$|^xmessage$",
                                                  check=False).split(), 10,
                                    "the other program's window")[0]
                x.xdotool("windowactivate", window)
                wait_until(lambda: place_of(x.screenshot(), CAT, MAROON) is None, 5,
                           "the other program in front")
                x.xdotool("windowactivate", toy.window)
                shot = toy.wait_first_showing()
                self.assertEqual(place_of(shot, CAT, MAROON), cat)
                x.xdotool("mousemove", 900, 700)
                self.assertEqual(x.pointer(), (CONFINEMENT[2] - 1, CONFINEMENT[3] - 1))
                toy.wait_recorded(toy.recorded_seconds() + 0.5, "half a second more")
                self.assertEqual([n for _, n in toy.sounds()], ["IDR_WAVE_GATO"])

                # The keyboard came back with the window: Escape ends the program.
                x.xdotool("key", "Escape")
                code, _ = x.wait_exit(toy.process, 10)
                self.assertEqual(code, 0, x.stderr_of(toy.process))
                self.assertTrue(x.pointer_moves_freely())


if __name__ == "__main__":
    unittest.main()
