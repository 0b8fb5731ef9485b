"""The key reactions of the real program: every key but Tab repaints the screen in a colour of the
toy's formula and plays a key sound; Escape plays the farewell sound and ends the program."""

import time
import unittest

from pictures import CAT
from toy import KEY_SOUNDS, MAROON, Toy
from xsession import XSession, wait_until

# xdotool commands and whether the toy reacts to them. Keys of every kind: letters, digits,
# modifiers and system keys on their own, arrows, the keypad; Tab alone or with Shift gives
# nothing, with Ctrl it reacts; releasing a key does nothing.
STEPS = [(["key", k], True) for k in ["a", "7", "space", "Return", "F5", "shift", "alt", "F10",
                                      "Left", "bracketleft", "KP_Add", "BackSpace"]] + [
    (["key", "Tab"], False),
    (["keydown", "shift"], True), (["key", "Tab"], False), (["keyup", "shift"], False),
    (["keydown", "ctrl"], True), (["key", "Tab"], True), (["keyup", "ctrl"], False),
]


def background(shot):
    """The colour covering most of the screen: the window's, the picture being smaller."""
    colour, count = max(shot.colours().items(), key=lambda kv: kv[1])
    return colour, count


def formula_value(colour):
    """BackColor as the screen shows it (0x00BBGGRR), if L + 255 M + 65025 H can give it with
    components 0..255, else None."""
    r, g, b = colour
    value = r | (g << 8) | (b << 16)
    fits = any(0 <= value - 65025 * h <= 255 + 255 * 255 for h in range(256))
    return value if fits and value <= 0xFE01FF else None


class KeyReactions(unittest.TestCase):
    def test_keys_repaint_and_sound_tab_does_nothing_escape_ends(self):
        with XSession(1024, 768) as x:
            toy = Toy(x)
            toy.wait_first_showing()
            # The cat's voice is the first sound: let its opening be played before any key.
            toy.wait_recorded(toy.recorded_seconds() + 0.3, "the cat's voice")
            colour = MAROON
            presses = []  # (recording time of each command the toy reacts to, command)
            for command, reacts in STEPS:
                label = " ".join(command)
                with self.subTest(command=label):
                    at = toy.recorded_seconds()
                    x.xdotool(*command)
                    if not reacts:
                        # Nothing may change: give a reaction time to show, then look.
                        toy.wait_recorded(at + 0.4, "0.4 s of sound after the key")
                        self.assertEqual(background(x.screenshot())[0], colour)
                        continue
                    previous = colour
                    shot = wait_until(lambda: (lambda s: s if background(s)[0] != previous
                                               else None)(x.screenshot()), 5,
                                      f"a new colour after {label}")
                    colour, count = background(shot)
                    # One colour everywhere but for the picture.
                    self.assertGreaterEqual(count, x.width * x.height - CAT.width * CAT.height)
                    self.assertIsNotNone(formula_value(colour), colour)
                    presses.append((at, label))
                    # Let the opening of the key's sound be played before the next key.
                    toy.wait_recorded(at + 0.3, "0.3 s of sound after the key")

            # Escape: its key-down's colour is not painted before its character's FinishPlay
            # blocks the loop (as on Windows, where WM_CHAR comes before WM_PAINT), and unlike a
            # close request it leaves the window shown through the wait.
            escape_at = toy.recorded_seconds()
            presses.append((escape_at, "key Escape"))
            sent = time.monotonic()
            x.xdotool("key", "Escape")
            while toy.process.poll() is None and time.monotonic() - sent < 1.3:
                self.assertEqual(toy.probe("mapped", toy.window), "viewable")
            toy.assert_ends_after_the_wait(self, sent)

            sounds = toy.sounds(scores=True)
            # The cat's voice at the first showing, one key sound per reaction (each found
            # shortly after its key), none for the keys that do nothing, and the farewell sound
            # for Escape. Each plays alone from its start: the recording holds its samples as they
            # are, so the sound before it was cut off, not mixed in.
            self.assertEqual(sounds[0][1], "IDR_WAVE_GATO", sounds)
            heard = sounds[1:]
            self.assertEqual(len(heard), len(presses), (heard, presses))
            # Each found after its own key and before the next one's: which key it answers.
            nexts = [p for p, _ in presses[1:]] + [float("inf")]
            for (start, name, score), (pressed, label), following in zip(heard, presses, nexts):
                with self.subTest(sound_of=label):
                    self.assertTrue(pressed - 0.01 <= start < following, (start, pressed))
                    self.assertGreater(score, 0.99)
                    if label == "key Escape":
                        self.assertEqual(name, "IDR_WAVE_TCHA")
                    else:
                        self.assertIn(name, KEY_SOUNDS)
            # The farewell sound plays whole while FinishPlay keeps the UI thread asleep.
            whole = [(t, n) for t, n in toy.sounds(opening=1.4) if n == "IDR_WAVE_TCHA"]
            self.assertEqual(len(whole), 1, whole)
            self.assertAlmostEqual(whole[0][0], heard[-1][0], delta=0.01)


if __name__ == "__main__":
    unittest.main()
