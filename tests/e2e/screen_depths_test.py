"""The real program on X screens of every true-colour depth people have: 16 bits (5, 6 and 5 a
channel), 24, and 30 (10 bits a channel, for 10-bit monitors). The play is the same on each, its
colours kept to the precision the screen has; and the frames it shares with the X server are
its own, out of other users' reach."""

import ctypes
import os
import subprocess
import unittest

from pictures import CAT, place_of
from toy import GRAB, MAROON, Toy
from xsession import LineReader, XSession, tool, wait_until

DEPTHS = [30, 16, 24]
CHANNEL_BITS = {16: (5, 6, 5), 24: (8, 8, 8), 30: (10, 10, 10)}
CAT_WHITE = (253, 253, 253)  # the most of the cat's pixels


def shown_at(depth):
    """The colour a screenshot reads back for a 0xRRGGBB colour drawn at `depth`: each channel
    to the nearest step of its width, and back to the nearest 8-bit value."""
    def convert(colour):
        out = []
        for c, bits in zip(colour, CHANNEL_BITS[depth]):
            top = (1 << bits) - 1
            out.append(((c * top + 127) // 255 * 255 + top // 2) // top)
        return tuple(out)
    return convert


def background(shot):
    """The colour covering most of the screen, and how many pixels have it."""
    return max(shot.colours().items(), key=lambda kv: kv[1])


def cat_place(shot, ground, depth):
    """Where the cat is all there is on `ground` (a screen colour), its colours as `depth`
    keeps them; None if not so."""
    return place_of(shot, CAT, ground, shown_as=shown_at(depth))


class ScreenDepths(unittest.TestCase):
    def test_the_play_is_the_same_at_16_24_and_30_bits(self):
        white_in_cat = sum(row.count(CAT_WHITE) for row in CAT.rows)
        for depth in DEPTHS:
            with self.subTest(depth=depth), XSession(1024, 768, depth) as x:
                maroon, white = shown_at(depth)(MAROON), shown_at(depth)(CAT_WHITE)
                toy = Toy(x)
                # The window's colour over the whole screen, and the cat, every pixel of it, where
                # the held pointer puts its grab point.
                at = (399 - GRAB, 299 - GRAB)
                first = wait_until(lambda: (lambda s: s if cat_place(s, maroon, depth) == at
                                            else None)(x.screenshot()), 10,
                                   f"the maroon screen with the cat at {at}, depth {depth}")
                first.save_png(os.path.join(x.workdir, f"first-{depth}.png"))
                self.assertEqual(first.count(white), white_in_cat)

                # A key: a new colour over the whole screen but the cat, the cat drawn over it.
                x.xdotool("key", "a")
                shot = wait_until(lambda: (lambda s: s if background(s)[0] != maroon else None)(
                    x.screenshot()), 5, f"a new colour after a key at depth {depth}")
                colour, count = background(shot)
                shot.save_png(os.path.join(x.workdir, f"key-{depth}.png"))
                self.assertGreaterEqual(count, x.width * x.height - CAT.width * CAT.height)
                wait_until(lambda: cat_place(x.screenshot(), colour, depth), 5,
                           f"the cat over the new colour {colour}")
                self.assertEqual(x.screenshot().count(white), white_in_cat)

                x.xdotool("key", "Escape")
                code, _ = x.wait_exit(toy.process, 10)
                self.assertEqual(code, 0, x.stderr_of(toy.process))

    def test_composed_frames_show_their_colour_at_every_depth(self):
        # The backend's own frames, composed in full: what the X server shows is the composed
        # pixels in the screen's format, channel by channel.
        colour = (0x3C, 0x8A, 0xD2)
        for depth in DEPTHS:
            with self.subTest(depth=depth), XSession(640, 480, depth) as x:
                echo = x.start([tool("E2E_EVENT_ECHO"), "--fill", "3C8AD2"],
                               {"SDL_AUDIODRIVER": "dummy"})
                LineReader(echo).wait_for(lambda l: l == "ready", 10, "the filled window")
                expected = shown_at(depth)(colour)
                shot = wait_until(lambda: (lambda s: s if s.count(expected) else None)(
                    x.screenshot()), 5, f"{expected} on screen")
                self.assertEqual(shot.count(expected), x.width * x.height, shot.colours())
                window = wait_until(lambda: x.windows_of(echo.pid), 5, "the window")[0]
                x.run(tool("E2E_X11_PROBE"), "close", str(window))
                code, _ = x.wait_exit(echo, 10)
                self.assertEqual(code, 0, x.stderr_of(echo))


def segments_of(pid):
    """[(shmid, mode)] of the System V shared-memory segments process `pid` made."""
    with open("/proc/sysvipc/shm") as f:
        rows = [line.split() for line in f.readlines()[1:]]
    # Columns: key shmid perms size cpid ...; perms in octal, with SHM_DEST's bit and the like
    # above the permission bits.
    return [(int(r[1]), int(r[2], 8) & 0o777) for r in rows if int(r[4]) == pid]


ATTACH = """
import ctypes, sys
libc = ctypes.CDLL(None, use_errno=True)
libc.shmat.restype = ctypes.c_void_p
address = libc.shmat(int(sys.argv[1]), None, 0)
print("attached" if address not in (None, ctypes.c_void_p(-1).value) else
      "refused errno %d" % ctypes.get_errno())
"""


class SharedFrames(unittest.TestCase):
    def test_no_other_user_can_attach_the_frames(self):
        for depth in [24, 30]:
            with self.subTest(depth=depth), XSession(1024, 768, depth) as x:
                toy = Toy(x)
                wait_until(lambda: cat_place(x.screenshot(), shown_at(depth)(MAROON), depth), 10,
                           "the first showing")
                x.xdotool("key", "a")
                wait_until(lambda: background(x.screenshot())[0] != shown_at(depth)(MAROON), 5,
                           "a new colour")
                segments = segments_of(toy.process.pid)
                for shmid, mode in segments:
                    self.assertEqual(mode, 0o600, f"segment {shmid} has mode {mode:o}")
                    if os.geteuid() == 0:
                        # Another user, as a neighbour's program would try it (the system's
                        # Python: root's own may live where uid 1 cannot reach).
                        out = subprocess.run(
                            ["setpriv", "--reuid=1", "--regid=1", "--clear-groups", "--",
                             "/usr/bin/python3", "-c", ATTACH, str(shmid)], cwd="/",
                            capture_output=True, text=True, check=True).stdout.strip()
                        self.assertTrue(out.startswith("refused"), f"segment {shmid}: {out}")
                x.xdotool("key", "Escape")
                code, _ = x.wait_exit(toy.process, 10)
                self.assertEqual(code, 0, x.stderr_of(toy.process))
                # Nothing of it is left once it has ended (and the X server has seen it go).
                wait_until(lambda: segments_of(toy.process.pid) == [], 5,
                           "the segments gone with the program")


if __name__ == "__main__":
    unittest.main()
