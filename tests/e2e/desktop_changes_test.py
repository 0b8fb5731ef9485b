"""The real program while the desktop changes under it: monitors unplugged, split and swapped,
the resolution raised and lowered, other programs' grabs, the play window minimised, an input
method with key sequences of its own, and keys the toolkit has no name for."""

import os
import subprocess
import unittest

from pictures import CAT, DOG
from toy import GRAB, KEY_SOUNDS, MAROON, RATE, Toy, shown
from xsession import LineReader, XSession, tool, wait_until

NO_WM = ("no window manager", [])
OPENBOX = ("openbox with tint2", [["openbox"], ["tint2"]])
ICEWM = ("icewm", [["icewm"]])
DESKTOPS = [NO_WM, OPENBOX, ICEWM]


def desktop(x, programs):
    if programs:
        x.start_desktop(programs)


def repainted(x, before, what):
    """Waits until all four corners of the screen show one colour other than `before`, and
    nothing but an animal-sized spot shows another; returns that colour."""
    def look():
        shot = x.screenshot()
        w, h = shot.width, shot.height
        corners = {shot.pixel(0, 0), shot.pixel(w - 1, 0), shot.pixel(0, h - 1),
                   shot.pixel(w - 1, h - 1)}
        if len(corners) != 1 or before in corners:
            return None
        colour = corners.pop()
        box = shot.box_other_than(colour)
        if box and (box[2] - box[0] > max(CAT.width, DOG.width) or
                    box[3] - box[1] > max(CAT.height, DOG.height)):
            return None
        return colour
    return wait_until(look, 10, what)


def held_in_the_corner(x, origin=(0, 0)):
    """Warps the pointer far beyond the corner and back: true when the X server held it at the
    corner's edge both times (the corner of the monitor whose top-left is `origin`)."""
    ox, oy = origin
    x.xdotool("mousemove", ox + 900, oy + 700)
    far = x.pointer() == (ox + 399, oy + 299)
    x.xdotool("mousemove", 0, 0)
    near = x.pointer() == (ox, oy)
    return far and near


def held_again(x, origin=(0, 0)):
    """Waits until the pointer is held in the corner: a warp out of it may land before the
    program sees the pointer outside and takes the confinement back."""
    def back():
        x.xdotool("mousemove", origin[0] + 900, origin[1] + 700)
        return wait_until(lambda: x.pointer() == (origin[0] + 399, origin[1] + 299), 2,
                          "the pointer back in the corner")
    return wait_until(lambda: _quietly(back), 10, "the pointer held in the corner again")


def _quietly(check):
    try:
        return check()
    except AssertionError:
        return None


def reacts_to_a_key(x, test):
    before = x.screenshot().pixel(x.width - 1, x.height - 1)
    x.xdotool("key", "a")
    test.assertNotEqual(repainted(x, before, "a new colour after a key"), before)


class Monitors(unittest.TestCase):
    def assert_plays_on(self, x, toy, area, what):
        """The window colour and the cat cover `area` (left, top, width, height); the pointer is
        held in its corner, carries the cat, and a right press there brings the dog."""
        corner = shown(x, CAT, f"the cat alone on {what}", area=area)
        shot = x.screenshot()
        shot.save_png(f"{x.workdir}/{what.replace(' ', '-')}.png")
        self.assertTrue(corner[0] < 400 and corner[1] < 300, corner)
        left, top = area[0], area[1]
        self.assertTrue(held_in_the_corner(x, (left, top)))
        # Onto the cat, inside the corner: the cat follows, the grab point under the pointer.
        target = (min(corner[0] + GRAB, 390), min(corner[1] + GRAB, 290))
        x.xdotool("mousemove", left + target[0] + 5, top + target[1] + 5)
        x.xdotool("mousemove", left + target[0], top + target[1])
        carried = (target[0] - GRAB, target[1] - GRAB)
        shown(x, CAT, "the cat carried", at=carried, area=area)
        clicked = toy.recorded_seconds()
        x.xdotool("click", 3)
        shown(x, DOG, "the dog", at=carried, area=area)
        toy.wait_recorded(clicked + 0.5, "the dog's bark")
        self.assertEqual(toy.sounds()[-1][1], "IDR_WAVE_CAO")

    def test_the_primary_monitor_unplugged_the_toy_plays_on_the_remaining_one(self):
        for name, programs in DESKTOPS:
            with self.subTest(desktop=name), XSession(2048, 768) as x:
                x.set_monitors([("left", 0, 1024, 768, False), ("right", 1024, 1024, 768, True)])
                desktop(x, programs)
                toy = Toy(x)
                shown(x, CAT, "the cat on the right monitor", area=(1024, 0, 1024, 768))
                # The right-hand monitor goes, and the screen shrinks to the left one.
                x.remove_monitors("right", "left")
                x.set_resolution(1024, 768)
                self.assert_plays_on(x, toy, (0, 0, 1024, 768), "the remaining monitor")

    def test_a_monitor_split_under_openbox_the_toy_moves_to_the_primary_one(self):
        with XSession(2048, 768) as x:
            desktop(x, OPENBOX[1])
            toy = Toy(x)
            toy.wait_first_showing()
            x.set_monitors([("left", 0, 1024, 768, True), ("right", 1024, 1024, 768, False)])
            self.assert_plays_on(x, toy, (0, 0, 1024, 768), "the left primary monitor")
            self.assertEqual(x.screenshot().crop(1024, 0, 1024, 768).count(MAROON), 0)

    def test_another_primary_monitor_the_toy_moves_there(self):
        for name, programs in [NO_WM, ICEWM]:
            with self.subTest(desktop=name), XSession(2048, 768) as x:
                x.set_monitors([("left", 0, 1024, 768, True), ("right", 1024, 1024, 768, False)])
                desktop(x, programs)
                toy = Toy(x)
                shown(x, CAT, "the cat on the left monitor", area=(0, 0, 1024, 768))
                x.remove_monitors("right")
                x.run("xrandr", "--setmonitor", "*right", "1024/270x768/203+1024+0", "none")
                self.assert_plays_on(x, toy, (1024, 0, 1024, 768), "the right monitor")
                self.assertEqual(x.screenshot().crop(0, 0, 1024, 768).count(MAROON), 0)

    def test_the_resolution_raised_and_lowered_every_corner_shows_the_next_colour(self):
        for name, programs in DESKTOPS:
            with self.subTest(desktop=name), XSession(1920, 1200) as x:
                x.set_resolution(1280, 1024)
                desktop(x, programs)
                toy = Toy(x)
                toy.wait_first_showing()
                colour = MAROON
                for width, height in [(1920, 1200), (1024, 768), (1280, 1024)]:
                    x.set_resolution(width, height)
                    x.xdotool("key", "a")
                    colour = repainted(x, colour, f"a new colour on all of {width}x{height}")
                    x.screenshot().save_png(f"{x.workdir}/{width}x{height}.png")
                    self.assertTrue(held_in_the_corner(x))
                x.xdotool("key", "Escape")
                code, _ = x.wait_exit(toy.process, 10)
                self.assertEqual(code, 0, x.stderr_of(toy.process))


class OtherPrograms(unittest.TestCase):
    def test_another_programs_grab_tried_and_released_the_pointer_is_held_again(self):
        for name, programs in [NO_WM, OPENBOX]:
            with self.subTest(desktop=name), XSession(1024, 768) as x:
                desktop(x, programs)
                toy = Toy(x)
                toy.wait_first_showing()
                # A screen locker's try: the keyboard it gets, the pointer the toy holds.
                locker = subprocess.Popen([tool("E2E_X11_PROBE"), "trygrab"], env=x.env,
                                          stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                          text=True)
                try:
                    self.assertEqual(locker.stdout.readline().split(), ["keyboard", "0",
                                                                        "pointer", "1"])
                    held_again(x)
                    locker.stdin.close()
                    self.assertEqual(locker.stdout.readline().strip(), "released")
                    self.assertEqual(locker.wait(10), 0)
                finally:
                    locker.kill()
                    locker.wait()
                    locker.stdout.close()
                held_again(x)
                reacts_to_a_key(x, self)
                if programs:
                    # openbox's window menu tries the same, and gives up.
                    x.xdotool("key", "alt+space")
                    held_again(x)
                    reacts_to_a_key(x, self)
                self.assertIsNone(toy.process.poll())

    def test_the_play_window_minimised_the_pointer_is_the_desktops(self):
        for name, programs in [OPENBOX, ICEWM]:
            with self.subTest(desktop=name), XSession(1024, 768) as x:
                desktop(x, programs)
                toy = Toy(x)
                toy.wait_first_showing()
                x.xdotool("windowminimize", toy.window)
                wait_until(lambda: toy.probe("mapped", toy.window) == "unmapped", 10,
                           "the play window minimised")
                other = x.start([tool("E2E_X11_PROBE"), "clickable", "100", "100", "100", "100"])
                lines = LineReader(other)
                lines.wait_for(lambda l: l == "ready", 10, "the other window")
                x.xdotool("mousemove", 150, 150)
                x.xdotool("click", 1)
                lines.wait_for(lambda l: l == "pressed 150 150", 10, "the other window's click")
                # The play window has no focus: the pointer goes anywhere.
                x.xdotool("mousemove_relative", "--", 600, 600)
                self.assertEqual(x.pointer(), (750, 750))
                x.screenshot().save_png(f"{x.workdir}/minimised.png")

                x.xdotool("windowactivate", toy.window)
                wait_until(lambda: toy.probe("mapped", toy.window) == "viewable", 10,
                           "the play window shown again")
                shown(x, CAT, "the cat again")
                held_again(x)
                reacts_to_a_key(x, self)
                x.xdotool("key", "Escape")
                code, _ = x.wait_exit(toy.process, 10)
                self.assertEqual(code, 0, x.stderr_of(toy.process))


def start_ibus(x):
    """IBus as a desktop starts it: its daemon with its XIM server, on a session bus of the
    test's own, with its plain US engine selected; the environment then says to use it."""
    x.start_session_bus()
    x.env.update({"XMODIFIERS": "@im=ibus", "GTK_IM_MODULE": "ibus", "QT_IM_MODULE": "ibus"})
    x.start(["ibus-daemon", "--xim", "--panel=disable"], stdout=subprocess.DEVNULL)
    wait_until(lambda: subprocess.run(["ibus", "engine", "xkb:us::eng"], env=x.env,
                                      capture_output=True).returncode == 0, 30,
               "IBus running with its engine")


def sounds_from(toy, start, length):
    """[(start, name)] of the sounds that begin in the recording between `start` and
    `start + length` seconds, found in that part alone: the whole recording takes the sound
    finder seconds on a loaded machine."""
    toy.wait_recorded(start + length, f"{length} s of sound after {start:.2f} s")
    with open(toy.recording, "rb") as f:
        f.seek(int(start * RATE) * 2)
        part = f.read(int(length * RATE) * 2)
    path = os.path.join(toy.x.workdir, "part.raw")
    with open(path, "wb") as f:
        f.write(part)
    out = subprocess.run([tool("E2E_SOUND_FINDER"), path, str(RATE)], check=True,
                         capture_output=True, text=True).stdout
    return [(start + float(l.split()[0]), l.split()[1]) for l in out.splitlines()
            if not l.startswith("recording")]


class Keys(unittest.TestCase):
    def react_once(self, x, toy, keys, press=None):
        """Sends each key (xdotool arguments, or what `press` does with it) and checks that it
        reacts once: one sound in the 2 s after it. Returns the names of the sounds."""
        played = []
        for key in keys:
            with self.subTest(key=key):
                sent = toy.recorded_seconds()
                if press:
                    press(key)
                else:
                    x.xdotool(*key)
                found = sounds_from(toy, sent, 2.0)
                self.assertEqual(len(found), 1, (key, found))
                played.append(found[0][1])
        return played

    def test_with_ibus_running_its_unicode_entry_takes_no_key_from_the_toy(self):
        with XSession(800, 600) as x:
            start_ibus(x)
            toy = Toy(x)
            toy.wait_first_showing()
            toy.wait_recorded(toy.recorded_seconds() + 1.0, "the cat's voice")
            # Ctrl+Shift+U starts IBus's Unicode entry, which takes the hex digits, Space and
            # the first Escape that follow; each is a key-down of the toy's all the same.
            played = self.react_once(x, toy, [["keydown", "ctrl"], ["keydown", "shift"],
                                              ["key", "u"]])
            x.xdotool("keyup", "shift", "ctrl")  # releases react to nothing
            played += self.react_once(x, toy, [["key", "a"], ["key", "1"], ["key", "e"],
                                               ["key", "space"], ["key", "x"]])
            self.assertTrue(all(n in KEY_SOUNDS for n in played), played)
            # The first Escape is the toy's too: the farewell, and the end after 1.5 s. The
            # recording ends with the program, so the farewell is looked for once it has.
            sent = toy.recorded_seconds()
            x.xdotool("key", "Escape")
            code, took = x.wait_exit(toy.process, 10)
            self.assertEqual(code, 0, x.stderr_of(toy.process))
            # The whole recording is read: in the part after the key alone, the finder once
            # missed a farewell that follows a key sound cut off 50 ms in (1 run in 18).
            heard = toy.sounds()
            self.assertEqual([n for t, n in heard if t >= sent], ["IDR_WAVE_TCHA"],
                             f"Escape sent at {sent:.2f} s of the recording, the end {took:.2f} s "
                             f"later; all of it: {heard}; the toy said: {x.stderr_of(toy.process)}")

    def test_keys_the_toolkit_has_no_name_for_react_as_keys(self):
        with XSession(800, 600) as x:
            toy = Toy(x)
            toy.wait_first_showing()
            # Keycode 103 has no keysym in the server's map; 120 is given XF86WakeUp.
            toy.probe("keysym", 120, "XF86WakeUp")
            toy.wait_recorded(toy.recorded_seconds() + 1.0, "the cat's voice")
            colour = MAROON
            for keycode in (103, 120):
                played = self.react_once(x, toy, [keycode],
                                         lambda k: x.run(tool("E2E_X11_PROBE"), "press", str(k)))
                self.assertTrue(set(played) <= KEY_SOUNDS, played)
                colour = repainted(x, colour, f"a new colour for keycode {keycode}")
            x.xdotool("key", "Escape")
            code, _ = x.wait_exit(toy.process, 10)
            self.assertEqual(code, 0, x.stderr_of(toy.process))


if __name__ == "__main__":
    unittest.main()
