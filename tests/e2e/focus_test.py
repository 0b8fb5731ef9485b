"""The real program while another program's window takes the keyboard focus, under icewm, under
openbox with its panel and with no window manager: the window mapped over the toy, or taking the
focus itself. The pointer is free at once and the keys and clicks go to that window; when the play
window has the focus again (Alt+Tab, a click on it, the other window gone) the pointer is held
again with the cat under it, the toy plays on, and Escape still ends it."""

import subprocess
import unittest

from pictures import CAT, place_of
from toy import Toy, shown
from xsession import LineReader, XSession, tool, wait_until

NO_WM = ("no window manager", [])
OPENBOX = ("openbox with tint2", [["openbox"], ["tint2"]])
ICEWM = ("icewm", [["icewm"]])

# The other window, off the pointer's corner and off the point the tests move the pointer to.
OTHER = (560, 380, 300, 200)
FAR = (960, 720)
# A point of the play window no other window covers, far from the cat.
ON_THE_PLAY_WINDOW = (980, 40)


class AnotherWindow:
    """A window of another program (x11_probe window): mapped and left to the window manager
    ("map"), or also taking the keyboard focus itself ("focus")."""

    def __init__(self, x, how):
        self.process = subprocess.Popen(
            [tool("E2E_X11_PROBE"), "window", *map(str, OTHER), how], env=x.env,
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.lines = LineReader(self.process)
        ready = self.lines.wait_for(lambda l: l.startswith("ready "), 10, "the other window")
        self.window = int(ready[0].split()[1])

    def gone(self):
        self.process.stdin.close()
        self.process.wait(10)
        self.process.stdout.close()

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if not self.process.stdout.closed:
            self.process.stdout.close()


def focused_window(x):
    out = x.run("xdotool", "getwindowfocus", check=False).strip()
    return int(out) if out.isdigit() else None


def lands(x, point):
    x.xdotool("mousemove", *point)
    return x.pointer() == point


class AnotherWindowTakesTheFocus(unittest.TestCase):
    def assert_held_again(self, x, toy, pointer, cat, colour, how):
        """The play window has the focus again: the pointer back where it was, held, the cat under
        it where it was, and the toy reacts to a key."""
        wait_until(lambda: focused_window(x) == toy.window, 10, f"the focus back ({how})")
        wait_until(lambda: x.pointer() == pointer, 5, f"the pointer back at {pointer} ({how})")
        x.screenshot().save_png(f"{x.workdir}/back-{how.replace(' ', '-')}.png")
        shown(x, CAT, f"the cat where it was ({how})", at=cat, background=colour)
        x.xdotool("mousemove", *FAR)
        self.assertEqual(x.pointer(), (399, 299), how)
        x.xdotool("mousemove", *pointer)  # the cat follows the pointer back
        before = x.screenshot().pixel(*ON_THE_PLAY_WINDOW)
        x.xdotool("key", "a")
        wait_until(lambda: x.screenshot().pixel(*ON_THE_PLAY_WINDOW) != before, 5,
                   f"a new colour ({how})")

    def play(self, desktop, rounds):
        """Plays `rounds` [(how the other window comes, how the focus comes back)] in a row on one
        toy, then ends it with Escape."""
        name, programs = desktop
        with XSession(1024, 768) as x:
            if programs:
                x.start_desktop(programs)
            toy = Toy(x)
            toy.wait_first_showing()
            toy.wait_recorded(toy.recorded_seconds() + 1.0, "the cat's voice")
            for comes, back in rounds:
                with self.subTest(desktop=name, comes=comes, back=back):
                    colour = x.screenshot().pixel(*ON_THE_PLAY_WINDOW)
                    pointer = x.pointer()
                    cat = place_of(x.screenshot(), CAT, colour)
                    self.assertIsNotNone(cat)
                    other = AnotherWindow(x, comes)
                    try:
                        self.check_round(x, toy, other, colour, back)
                        if back != "gone":
                            other.gone()
                        self.assert_held_again(x, toy, pointer, cat, colour, f"{comes}, {back}")
                    finally:
                        other.kill()
            x.xdotool("key", "Escape")
            code, _ = x.wait_exit(toy.process, 10)
            self.assertEqual(code, 0, x.stderr_of(toy.process))
            self.assertTrue(x.pointer_moves_freely())

    def check_round(self, x, toy, other, colour, back):
        """The pointer free at once, and it stays free; keys and clicks reach the other window and
        the toy takes none of them. Then the focus is given back `back`'s way."""
        wait_until(lambda: focused_window(x) == other.window, 10, "the other window focused")
        wait_until(lambda: lands(x, FAR), 2, "the pointer free, moved out of the corner")
        sent = toy.recorded_seconds()
        x.xdotool("key", "b")
        other.lines.wait_for(lambda l: l == "key b", 5, "the key at the other window")
        centre = (OTHER[0] + 100, OTHER[1] + 100)
        x.xdotool("mousemove", *centre)
        x.xdotool("click", 1)
        other.lines.wait_for(lambda l: l == "pressed %d %d" % centre, 5,
                             "the click at the other window")
        # By now the toy has long seen the focus go: the pointer stayed where it was moved.
        self.assertEqual(x.pointer(), centre)
        self.assertTrue(lands(x, FAR))
        self.assertEqual(x.screenshot().pixel(*ON_THE_PLAY_WINDOW), colour, "the toy took the key")
        toy.wait_recorded(sent + 0.5, "half a second of sound")
        self.assertEqual([n for t, n in toy.sounds() if t >= sent], [])
        if back == "gone":
            other.gone()
        elif back == "alt+tab":
            x.xdotool("key", "alt+Tab")
        elif back == "click":
            x.xdotool("mousemove", *ON_THE_PLAY_WINDOW)
            x.xdotool("click", 1)

    def test_no_window_manager(self):
        self.play(NO_WM, [("focus", "click"), ("focus", "gone")])

    def test_openbox(self):
        self.play(OPENBOX, [("map", "alt+tab"), ("focus", "gone"), ("map", "click")])

    def test_icewm(self):
        self.play(ICEWM, [("map", "alt+tab"), ("focus", "gone"), ("map", "click")])


if __name__ == "__main__":
    unittest.main()
