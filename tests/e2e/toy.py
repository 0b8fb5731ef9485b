"""The real program on a test's own X server, with SDL's disk audio driver recording what it
plays, and what the tests read back: the screen, the pointer, the recorded sounds, the exit."""

import os
import subprocess
import time

from pictures import CAT, place_of
from xsession import tool, wait_until

MAROON = (128, 0, 0)
CONFINEMENT = (0, 0, 400, 300)
GRAB = 100
RATE = 48000  # the disk driver records what the program asked for: signed 16-bit mono
BYTES_PER_SECOND = 2 * RATE
KEY_SOUNDS = {f"IDR_WAVE{n}" for n in range(1, 15)}


def inside_confinement(point):
    left, top, right, bottom = CONFINEMENT
    return left <= point[0] < right and top <= point[1] < bottom


def covered_but_for_an_animal(shot):
    """Whether `shot` is the window colour everywhere but one spot no larger than an animal."""
    box = shot.box_other_than(MAROON)
    return bool(box) and box[2] - box[0] <= CAT.width and box[3] - box[1] <= CAT.height


def shown(x, picture, what, at=None, area=None, background=MAROON, output=None, timeout=10):
    """Waits until `picture` is all there is on `background` (in `area`, left, top, width,
    height, if given), and with `at` until its corner, relative to the area, is there: a move or
    a click the program has not handled yet still shows the picture where it was. Returns the
    corner. `x` is an X session, or a compositor session with `output` the one to look at."""
    seen = []

    def look():
        shot = x.screenshot(output) if output else x.screenshot()
        seen[:] = [place_of(shot.crop(*area) if area else shot, picture, background)]
        return seen[0] if at is None or seen[0] == tuple(at) else None
    try:
        return wait_until(look, timeout, what)
    except AssertionError as late:
        raise AssertionError(f"{late}: {picture.name} last seen at {seen[0] if seen else None}"
                             + (f", not {tuple(at)}" if at is not None else "")) from None


class Toy:
    def __init__(self, x):
        self.x = x
        self.recording = os.path.join(x.workdir, "audio.raw")
        self.process = x.start([tool("KELPO")], {"SDL_AUDIODRIVER": "disk",
                                                 "SDL_DISKAUDIOFILE": self.recording},
                               stdout=subprocess.DEVNULL)
        self.window = wait_until(lambda: x.windows_of(self.process.pid), 10, "the play window")[0]

    def wait_first_showing(self):
        """Waits until the screen is the window colour around one animal-sized spot and returns
        the screenshot."""
        def shown():
            shot = self.x.screenshot()
            return shot if covered_but_for_an_animal(shot) else None
        return wait_until(shown, 10, "the maroon window with the cat on it")

    def recorded_seconds(self):
        return os.path.getsize(self.recording) / BYTES_PER_SECOND if os.path.exists(
            self.recording) else 0.0

    def wait_recorded(self, seconds, what):
        """Waits until the recording reaches `seconds` (it grows in real time)."""
        return wait_until(lambda: self.recorded_seconds() >= seconds, 10 + seconds, what)

    def sounds(self, opening=None, scores=False):
        """[(start in seconds, name)] of every sound whose first `opening` seconds (the sound
        finder's default unless given) the recording holds, in order; with `scores`, each entry
        also carries the correlation, 1.0 for a sound played alone."""
        args = [tool("E2E_SOUND_FINDER"), self.recording, str(RATE)]
        if opening is not None:
            args.append(str(opening))
        out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
        found = []
        for line in out.splitlines():
            if not line.startswith("recording"):
                start, name, score = line.split()
                found.append((float(start), name, float(score)) if scores else
                             (float(start), name))
        return found

    def assert_ends_after_the_wait(self, test, sent):
        """Asserts that the program exits with code 0 after its 1500 ms wait, counted from
        `sent` (time.monotonic() when the ending was asked for), and that the pointer is free."""
        code, _ = self.x.wait_exit(self.process, 10)
        ended = time.monotonic() - sent
        test.assertEqual(code, 0, self.x.stderr_of(self.process))
        test.assertGreaterEqual(ended, 1.5)
        test.assertLess(ended, 4.0)
        test.assertTrue(self.x.pointer_moves_freely())

    def probe(self, *args):
        return self.x.run(tool("E2E_X11_PROBE"), *[str(a) for a in args]).strip()
