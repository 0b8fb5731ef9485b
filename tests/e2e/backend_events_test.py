"""The SDL backend under a real X server: what xdotool's keys and mouse become, the pointer's
confinement and shape, and the close request, seen through the event_echo helper."""

import re
import signal
import unittest

from xsession import LineReader, XSession, terminate, tool, wait_until

VK_SHIFT, VK_CONTROL, VK_MENU = 0x10, 0x11, 0x12
SS_SHIFT, SS_ALT, SS_CTRL, SS_LEFT, SS_RIGHT, SS_MIDDLE = 1, 2, 4, 8, 16, 32

# xdotool key, the virtual-key code of its last key (None: any), the character after it (None:
# no key-press at all), and x11_probe commands to run first.
NUMLOCK_OFF = [["numlock", "off"]]
KEY_CASES = [
    ("a", 0x41, 0x61),
    ("shift+a", 0x41, 0x41),
    ("z", 0x5A, 0x7A),
    ("1", 0x31, 0x31),
    ("shift+1", 0x31, 0x21),
    ("0", 0x30, 0x30),
    ("space", 0x20, 0x20),
    ("Escape", 0x1B, 27),
    ("Return", 0x0D, 13),
    ("BackSpace", 0x08, 8),
    ("Tab", 0x09, 9),
    ("shift+Tab", 0x09, 9),
    ("ctrl+Tab", 0x09, None),
    ("ctrl+a", 0x41, 1),
    ("ctrl+z", 0x5A, 26),
    ("ctrl+shift+c", 0x43, 3),
    ("ctrl+bracketleft", 0xDB, 27),
    ("ctrl+backslash", 0xDC, 28),
    ("ctrl+bracketright", 0xDD, 29),
    ("ctrl+1", 0x31, None),
    ("alt+a", 0x41, None),
    ("F1", 0x70, None),
    ("F10", 0x79, None),
    ("F12", 0x7B, None),
    ("F13", 0x7C, None, [["keysym", "191", "F13"]]),  # the F13 key (evdev code 183)
    ("Left", 0x25, None),
    ("Up", 0x26, None),
    ("Right", 0x27, None),
    ("Down", 0x28, None),
    ("Home", 0x24, None),
    ("End", 0x23, None),
    ("Prior", 0x21, None),
    ("Next", 0x22, None),
    ("Insert", 0x2D, None),
    ("Delete", 0x2E, None),
    ("Shift_L", VK_SHIFT, None),
    ("Shift_R", VK_SHIFT, None),
    ("Control_L", VK_CONTROL, None),
    ("Control_R", VK_CONTROL, None),
    ("Alt_L", VK_MENU, None),
    ("Super_L", 0x5B, None),
    ("Menu", 0x5D, None),
    ("Caps_Lock", 0x14, None),
    ("Caps_Lock", 0x14, None),
    ("Pause", 0x13, None),
    ("bracketleft", 0xDB, ord("[")),
    ("bracketright", 0xDD, ord("]")),
    ("backslash", 0xDC, ord("\\")),
    ("semicolon", 0xBA, ord(";")),
    ("apostrophe", 0xDE, ord("'")),
    ("comma", 0xBC, ord(",")),
    ("period", 0xBE, ord(".")),
    ("slash", 0xBF, ord("/")),
    ("grave", 0xC0, ord("`")),
    ("minus", 0xBD, ord("-")),
    ("equal", 0xBB, ord("=")),
    # A layout whose "2" key types a Latin-1 letter: the key keeps its code and types the letter;
    # one whose "e" key types a character beyond Latin-1 types nothing.
    ("eacute", 0x32, 0xE9, [["keysym", "11", "eacute"]]),
    ("EuroSign", 0x45, None, [["keysym", "26", "EuroSign"]]),
    ("Num_Lock", 0x90, None),
    ("KP_End", 0x23, None, NUMLOCK_OFF),  # Num Lock off: the navigation keys printed on them
    ("KP_Up", 0x26, None, NUMLOCK_OFF),
    ("KP_Begin", 0x0C, None, NUMLOCK_OFF),
    ("KP_Insert", 0x2D, None, NUMLOCK_OFF),
    ("KP_Delete", 0x2E, None, NUMLOCK_OFF),
    ("KP_1", 0x61, ord("1")),  # xdotool holds Num Lock for the keypad's digits
    ("KP_9", 0x69, ord("9")),
    ("KP_0", 0x60, ord("0")),
    ("KP_Decimal", 0x6E, ord(".")),
    ("KP_Enter", 0x0D, 13),
    ("KP_Add", 0x6B, ord("+")),
    ("KP_Multiply", 0x6A, ord("*")),
    ("KP_Subtract", 0x6D, ord("-")),
    ("KP_Divide", 0x6F, ord("/")),
]


def parse(line):
    kind, *fields = line.split()
    values = {}
    for f in fields:
        if "=" in f:
            k, v = f.split("=", 1)
            values[k] = int(v, 0)
    return kind, values


class EchoSession:
    def __init__(self, session, *args):
        self.session = session
        self.process = session.start([tool("E2E_EVENT_ECHO"), *args])
        self.out = LineReader(self.process)
        self.out.wait_for(lambda l: l == "ready", 10, "the echo window")
        self.out.wait_for(lambda l: l == "FocusGained", 10, "the keyboard focus")

    def events_after(self, mark):
        return [parse(l) for l in self.out.snapshot()[mark:]]

    def mark(self):
        return len(self.out.snapshot())

    def wait_events(self, mark, kind, count, what):
        return wait_until(
            lambda: (lambda e: e if len([k for k, _ in e if k == kind]) >= count else None)(
                self.events_after(mark)), 5, what)

    def window(self):
        return wait_until(lambda: self.session.windows_of(self.process.pid), 5, "its X window")[0]


class KeyEvents(unittest.TestCase):
    def test_keys_become_windows_codes_and_characters(self):
        with XSession(800, 600) as x:
            echo = EchoSession(x)
            for keys, vk, char, *setup in KEY_CASES:
                with self.subTest(key=keys):
                    for probe in (setup[0] if setup else []):
                        x.run(tool("E2E_X11_PROBE"), *probe)
                    mark = echo.mark()
                    x.xdotool("key", keys)
                    # xdotool may press modifiers of its own first (Num Lock for the keypad).
                    events = wait_until(
                        lambda: (lambda e: e if [v for k, v in e if k == "KeyUp" and
                                                 (vk is None or v["key"] == vk)] else None)(
                            echo.events_after(mark)), 5, f"the release of {keys}")
                    downs = [i for i, (k, _) in enumerate(events) if k == "KeyDown"]
                    main = downs[-1]
                    if vk is not None:
                        self.assertEqual(events[main][1]["key"], vk, events)
                    chars = [v["char"] for k, v in events if k == "KeyPress"]
                    if char is None:
                        self.assertEqual(chars, [], events)
                    else:
                        self.assertEqual(chars, [char], events)
                        # The character comes right after the key-down of its own key.
                        self.assertEqual(events[main + 1][0], "KeyPress", events)

    def test_modifiers_in_the_shift_state(self):
        with XSession(800, 600) as x:
            echo = EchoSession(x)
            for keys, shift in [("shift+a", SS_SHIFT), ("ctrl+a", SS_CTRL), ("alt+a", SS_ALT),
                                ("ctrl+alt+a", SS_CTRL | SS_ALT)]:
                with self.subTest(key=keys):
                    mark = echo.mark()
                    x.xdotool("key", keys)
                    events = echo.wait_events(mark, "KeyUp", keys.count("+") + 1, keys)
                    down = [v for k, v in events if k == "KeyDown" and v["key"] == 0x41]
                    self.assertEqual(down[0]["shift"], shift)

    def test_a_held_key_repeats_its_key_down_and_character(self):
        with XSession(800, 600) as x:
            echo = EchoSession(x)
            mark = echo.mark()
            x.xdotool("keydown", "b")
            try:
                # Xvfb repeats a held key after 660 ms, then 25 times a second.
                echo.wait_events(mark, "KeyDown", 4, "auto-repeated key-downs")
            finally:
                x.xdotool("keyup", "b")
            events = echo.wait_events(mark, "KeyUp", 1, "the release")
            downs = [i for i, (k, v) in enumerate(events) if k == "KeyDown"]
            for i in downs:
                self.assertEqual(events[i][1]["key"], 0x42)
                self.assertEqual(events[i + 1], ("KeyPress", {"char": 0x62, "shift": 0}))
            self.assertEqual([k for k, _ in events].count("KeyUp"), 1)


# The Brazilian ABNT2 layout, keys pressed by X keycode: the code Windows gives each key there (the
# punctuation keys by place, the extra key left of the right Shift its own) and its character.
ABNT2_CASES = [
    (47, 0xBA, 0xE7),  # c cedilla, right of L
    (61, 0xBF, ord(";")),  # right of the period key
    (97, 0xC1, ord("/")),  # the extra key left of the right Shift
    (49, 0xC0, ord("'")),  # left of 1
    (35, 0xDD, ord("[")),
    (51, 0xDC, ord("]")),
    (94, 0xE2, ord("\\")),  # the ISO key left of Z
    (34, 0xDB, None),  # dead acute: the key goes down, no character of its own
    (48, 0xDE, None),  # dead tilde
]


class BrazilianKeyboard(unittest.TestCase):
    def test_abnt2_keys_become_the_codes_windows_gives_them(self):
        with XSession(800, 600) as x:
            x.run("setxkbmap", "-rules", "evdev", "-model", "abnt2", "-layout", "br",
                  "-variant", "abnt2")
            echo = EchoSession(x)
            for keycode, vk, char in ABNT2_CASES:
                with self.subTest(keycode=keycode):
                    mark = echo.mark()
                    x.run(tool("E2E_X11_PROBE"), "press", str(keycode))
                    events = echo.wait_events(mark, "KeyUp", 1, f"the release of {keycode}")
                    self.assertEqual([v["key"] for k, v in events if k == "KeyDown"], [vk], events)
                    chars = [v["char"] for k, v in events if k == "KeyPress"]
                    self.assertEqual(chars, [] if char is None else [char], events)


class MouseEvents(unittest.TestCase):
    def test_buttons_motion_and_double_clicks(self):
        with XSession(800, 600) as x:
            echo = EchoSession(x)
            mark = echo.mark()
            x.xdotool("mousemove", 120, 80)
            moves = wait_until(lambda: [v for k, v in echo.events_after(mark)
                                        if k == "MouseMove" and (v["x"], v["y"]) == (120, 80)],
                               5, "the move to (120, 80)")
            self.assertEqual(moves[0]["shift"], 0)

            for button, code, held in [(1, 0, SS_LEFT), (3, 1, SS_RIGHT), (2, 2, SS_MIDDLE)]:
                with self.subTest(button=button):
                    mark = echo.mark()
                    x.xdotool("click", button)
                    events = echo.wait_events(mark, "MouseUp", 1, f"button {button}")
                    down = [v for k, v in events if k == "MouseDown"][0]
                    up = [v for k, v in events if k == "MouseUp"][0]
                    self.assertEqual((down["button"], down["x"], down["y"]), (code, 120, 80))
                    self.assertEqual(down["shift"], held)
                    self.assertEqual(down["double"], 0)
                    self.assertEqual((up["button"], up["shift"]), (code, 0))

            # SDL's pair of clicks outlives the presses above: move away to start afresh.
            x.xdotool("mousemove", 300, 300)
            mark = echo.mark()
            x.xdotool("click", "--repeat", 3, "--delay", 80, 1)
            events = echo.wait_events(mark, "MouseUp", 3, "three quick presses")
            doubles = [v["double"] for k, v in events if k == "MouseDown"]
            # As on Windows the second press of a quick pair is the double click; a third starts
            # a new pair.
            self.assertEqual(doubles, [0, 1, 0])

            mark = echo.mark()
            x.xdotool("keydown", "shift")
            x.xdotool("mousedown", 1)
            x.xdotool("mousemove", 310, 305)
            x.xdotool("mouseup", 1)
            x.xdotool("keyup", "shift")
            events = echo.wait_events(mark, "MouseUp", 1, "a shifted drag")
            drag = [v for k, v in events if k == "MouseMove" and v["x"] == 310]
            self.assertEqual(drag[0]["shift"], SS_SHIFT | SS_LEFT)


class PointerAndClose(unittest.TestCase):
    def test_confinement_holds_and_ends_with_the_close_request(self):
        for width, height in [(1024, 768), (1280, 1024)]:
            with self.subTest(screen=f"{width}x{height}"), XSession(width, height) as x:
                echo = EchoSession(x, "--confine", "0,0,400,300", "--hide-pointer")
                window = echo.window()
                self.assertLess(max(x.pointer()), 400)
                for move in (["mousemove", 900, 700], ["mousemove_relative", 600, 500],
                             ["mousemove", 0, 0], ["mousemove_relative", "--", -50, -50],
                             ["mousemove", 399, 299], ["mousemove", 400, 300]):
                    x.xdotool(*move)
                    px, py = x.pointer()
                    self.assertTrue(0 <= px < 400 and 0 <= py < 300, (move, px, py))
                self.assertEqual(x.run(tool("E2E_X11_PROBE"), "cursor").strip(), "hidden")

                # SDL drops every pointer grab when its window loses or gains the focus; a focus
                # fallen to no window comes back to the window at once.
                mark = echo.mark()
                x.run(tool("E2E_X11_PROBE"), "focus", "none")
                wait_until(lambda: [k for k, _ in echo.events_after(mark)
                                    if k.startswith("Focus")][-2:] == ["FocusLost", "FocusGained"],
                           5, "the focus leaving and coming back")
                self.assertEqual(int(x.xdotool("getwindowfocus")), window)
                x.xdotool("mousemove", 900, 700)
                self.assertEqual(x.pointer(), (399, 299))
                x.xdotool("mousemove", 1000, 20)
                self.assertEqual(x.pointer(), (399, 20))

                x.run(tool("E2E_X11_PROBE"), "close", str(window))
                code, _ = x.wait_exit(echo.process, 10)
                self.assertEqual(code, 0, x.stderr_of(echo.process))
                # The reader thread may still be on its way to the last line.
                echo.out.wait_for(lambda l: l == "CloseRequest", 5, "the close request echoed")
                self.assertEqual(echo.out.snapshot()[-1], "CloseRequest")
                self.assertTrue(x.pointer_moves_freely())

    def test_sigterm_and_sigint_are_close_requests(self):
        for sig in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=sig.name), XSession(640, 480) as x:
                echo = EchoSession(x, "--confine", "0,0,400,300")
                echo.process.send_signal(sig)
                code, _ = x.wait_exit(echo.process, 10)
                self.assertEqual(code, 0)
                # The reader thread may still be on its way to the last line.
                echo.out.wait_for(lambda l: l == "CloseRequest", 5, "the close request echoed")
                self.assertEqual(echo.out.snapshot()[-1], "CloseRequest")
                self.assertTrue(x.pointer_moves_freely())


if __name__ == "__main__":
    unittest.main()
