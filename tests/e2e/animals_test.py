"""The animal pictures of the real program: the cat at the first showing with its voice, the dog
on the right button, the cat again on the left, and the shown animal riding on the pointer."""

import unittest

from pictures import CAT, DOG, place_of
from toy import GRAB, KEY_SOUNDS, MAROON, Toy, shown
from xsession import XSession, wait_until


class Animals(unittest.TestCase):
    def test_cat_dog_and_cat_again_each_with_its_voice_and_carried_by_the_pointer(self):
        with XSession(1024, 768) as x:
            toy = Toy(x)
            toy.wait_first_showing()

            # The cat takes the dog's centred corner (392, 233); the pointer, sent to its grab
            # point (492, 333), is held at the confinement's corner, and the first move it
            # reports brings the grab point under it.
            pointer = x.pointer()
            self.assertEqual(pointer, (399, 299))
            corner = (pointer[0] - GRAB, pointer[1] - GRAB)
            shown(x, CAT, "the cat under the pointer", at=corner)
            shot = x.screenshot()
            shot.save_png(f"{x.workdir}/cat.png")
            self.assertEqual(shot.count(CAT.transparent), 0)
            toy.wait_recorded(toy.recorded_seconds() + 0.3, "the cat's voice")

            clicks = []
            for button, picture, name in [(3, DOG, "the dog"), (1, CAT, "the cat again")]:
                with self.subTest(button=button):
                    clicks.append(toy.recorded_seconds())
                    x.xdotool("click", button)
                    shown(x, picture, name, at=corner)
                    shot = x.screenshot()
                    shot.save_png(f"{x.workdir}/button-{button}.png")
                    self.assertEqual(shot.count(picture.transparent), 0)
                    toy.wait_recorded(clicks[-1] + 0.3, "the voice")

            # The shown animal follows the pointer by its grab point, as long as each move lands
            # on it; a move that takes the pointer off it in one go leaves it behind.
            for dx, dy in [(-60, -40), (-90, -90), (40, 30)]:
                with self.subTest(move=(dx, dy)):
                    x.xdotool("mousemove_relative", "--", dx, dy)
                    px, py = x.pointer()
                    shown(x, CAT, f"the cat at {px - GRAB}, {py - GRAB}",
                          at=(px - GRAB, py - GRAB))
            left_behind = (px - GRAB, py - GRAB)
            x.xdotool("mousemove_relative", "--", -GRAB - 50, 0)
            x.xdotool("mousemove_relative", "--", 0, -30)
            # A key's new colour shows once the moves before it have been handled.
            x.xdotool("key", "a")
            shot = wait_until(lambda: (lambda s: s if s.pixel(0, 0) != MAROON else None)(
                x.screenshot()), 5, "the key's colour")
            self.assertEqual(place_of(shot, CAT, shot.pixel(0, 0)), left_behind)
            toy.wait_recorded(toy.recorded_seconds() + 0.3, "the key's sound")

            x.xdotool("key", "Escape")
            code, _ = x.wait_exit(toy.process, 10)
            self.assertEqual(code, 0, x.stderr_of(toy.process))
            sounds = toy.sounds()
            self.assertEqual([n for _, n in sounds][:3],
                             ["IDR_WAVE_GATO", "IDR_WAVE_CAO", "IDR_WAVE_GATO"], sounds)
            self.assertIn(sounds[3][1], KEY_SOUNDS, sounds)
            self.assertEqual([n for _, n in sounds][4:], ["IDR_WAVE_TCHA"], sounds)
            for (start, _), clicked in zip(sounds[1:3], clicks):
                self.assertTrue(0 <= start - clicked < 0.25, (start, clicked))


if __name__ == "__main__":
    unittest.main()
