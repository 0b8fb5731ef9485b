"""What the program does when the compositor named by WAYLAND_DISPLAY cannot be played on: a
socket that accepts and closes, one that answers garbage, a compositor (sway, through a relay that
leaves globals out) that lacks wl_seat, xdg_wm_base or the pointer's protocols. With no X server it
says in one line what is missing and ends with code 1 within a second; with one on DISPLAY
(sway's Xwayland) it plays there, saying why in one line."""

import unittest

from compositor import Sway, skip_unless_runnable
from wayland_proxy import ClosingServer, DroppingRelay, GarbageServer
from xsession import tool, wait_until

def own_lines(session, process):
    return [line for line in session.stderr_of(process).splitlines()
            if not line.startswith("CRITICAL:")]


class NativeFaults(unittest.TestCase):
    def start_on(self, s, display_name, x):
        """The toy on the stand-in's socket, with or without sway's Xwayland on DISPLAY."""
        if not hasattr(s, "kelpo"):
            s.kelpo = s.copy_in(tool("KELPO"))
        env = {"WAYLAND_DISPLAY": display_name, "SDL_AUDIODRIVER": "dummy"}
        if x:
            env.update(s.x_env())
        return s.start([s.kelpo], env, name="kelpo")

    def check_no_display(self, s, display_name, reason):
        toy = self.start_on(s, display_name, x=False)
        code, _ = s.wait_exit(toy, 10)
        lines = own_lines(s, toy)
        self.assertEqual(code, 1, lines)
        self.assertEqual(len(lines), 1, lines)
        self.assertTrue(lines[0].startswith("kelpo: needs a display: "), lines)
        self.assertIn(f"WAYLAND_DISPLAY={display_name}", lines[0])
        self.assertIn(reason, lines[0])
        self.assertIn("DISPLAY is not set", lines[0])

    def check_x11_road(self, s, display_name, reason):
        toy = self.start_on(s, display_name, x=True)
        window = wait_until(lambda: s.window_of(toy), 15, "the play window")
        self.assertEqual(window.get("shell"), "xwayland", window)
        lines = own_lines(s, toy)
        self.assertEqual(len(lines), 1, lines)
        self.assertIn(reason, lines[0])
        self.assertIn("playing through the X server on DISPLAY=", lines[0])
        s.input.send("key Escape")
        code, _ = s.wait_exit(toy, 15)
        self.assertEqual(code, 0)

    def test_a_broken_socket_is_named_and_the_x_server_taken_if_there_is_one(self):
        with Sway() as s:
            for server, reason in [(ClosingServer, "broke the connection"),
                                   (GarbageServer, "broke the connection")]:
                with self.subTest(server=server.__name__), server(s.path("run/broken-0")):
                    self.check_no_display(s, "broken-0", reason)
                    self.check_x11_road(s, "broken-0", reason)

    def test_a_compositor_without_a_needed_global_is_named(self):
        with Sway() as s:
            upstream = s.path("run/" + s.env["WAYLAND_DISPLAY"])
            for dropped in [{"wl_seat"}, {"xdg_wm_base"}, {"zwp_pointer_constraints_v1"},
                            {"wl_seat", "xdg_wm_base"}]:
                with self.subTest(dropped=sorted(dropped)), \
                        DroppingRelay(s.path("run/relay-0"), upstream, dropped):
                    for name in dropped:
                        self.check_no_display(s, "relay-0", name)
                    self.check_x11_road(s, "relay-0", "offers no " + sorted(
                        dropped, key=lambda n: list(NEEDED_ORDER).index(n))[0])

    def test_through_a_relay_that_drops_nothing_the_toy_plays_natively(self):
        # The relay itself is sound: with every global there, the toy is a native client (whose
        # pid, for sway, is the relay's).
        with Sway() as s:
            upstream = s.path("run/" + s.env["WAYLAND_DISPLAY"])
            with DroppingRelay(s.path("run/relay-0"), upstream, set()):
                toy = self.start_on(s, "relay-0", x=True)
                window = wait_until(lambda: next(
                    (w for w in s.windows() if w.get("app_id") == "org.kelpodevs.kelpo"), None),
                    15, "the native play window")
                self.assertEqual(window["shell"], "xdg_shell")
                self.assertEqual(window["fullscreen_mode"], 1)
                s.input.send("key Escape")
                code, _ = s.wait_exit(toy, 15)
                self.assertEqual(code, 0, s.stderr_of(toy))
                self.assertEqual(own_lines(s, toy), [])


# The order in which the program names what is missing.
NEEDED_ORDER = ("wl_compositor", "wl_subcompositor", "wl_shm", "wp_viewporter", "xdg_wm_base",
                "wl_seat", "zwp_pointer_constraints_v1", "zwp_relative_pointer_manager_v1",
                "wl_output")

if __name__ == "__main__":
    skip_unless_runnable(Sway)
    unittest.main()
