"""One toy per Wayland desktop session against the other users of the machine and the programs
of the toy's own user, natively on sway 1.7 headless: another user cannot stop the toy from
starting, take its token or end it; nothing but an activation token is taken from anyone, and
whatever else comes is ignored with one line."""

import os
import subprocess
import unittest

from compositor import UID, Sway, ToyOnCompositor, check_escape_ends, new_colour, \
    skip_unless_runnable
from toy import MAROON
from xsession import wait_until

# The attacker's side, run as a user of the test's choosing inside the session's namespaces.
ATTACKER = r"""
import socket, sys, time
what, args = sys.argv[1], sys.argv[2:]
def address(name):
    return "\0" + name[1:] if name.startswith("@") else name
if what == "bind":
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.bind(address(args[0]))
    s.listen(4)
    print("listening", flush=True)
    while True:
        c, _ = s.accept()
        c.settimeout(5)
        try:
            print("received", repr(c.recv(8192)), flush=True)
        except OSError:
            pass
        c.close()
else:
    for name in args:
        c = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            c.connect(address(name))
            c.sendall(what.encode().decode("unicode_escape").encode("latin-1"))
            c.settimeout(5)
            c.recv(1)
            print("sent", name, flush=True)
        except OSError as e:
            print("refused", name, e.errno, flush=True)
        finally:
            c.close()
"""

ANOTHER_USER = 1
LONG_LINE = "x" * 4200 + "\\n"  # past what libwayland takes in one request


def listening_sockets(pid):
    """The Unix socket names a process listens on ('@' for an abstract one)."""
    inodes = set()
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            target = os.readlink(f"/proc/{pid}/fd/{fd}")
        except OSError:
            continue
        if target.startswith("socket:["):
            inodes.add(target[8:-1])
    names = []
    with open(f"/proc/{pid}/net/unix") as table:
        next(table)
        for line in table:
            fields = line.split()
            # Flags 00010000: listening.
            if len(fields) >= 8 and fields[6] in inodes and int(fields[3], 16) & 0x10000:
                names.append(fields[7])
    return names


def as_user(session, uid, *args):
    """The attacker's command in the session's namespaces, as `uid` (0: root)."""
    user = [] if uid == 0 else ["setpriv", f"--reuid={uid}", f"--regid={uid}", "--clear-groups",
                                "--"]
    return (session.enter() + user +
            ["/usr/bin/python3", "-c", ATTACKER] + [str(a) for a in args])


def attack(session, uid, message, names):
    return subprocess.run(as_user(session, uid, message, *names), capture_output=True, text=True,
                          timeout=30).stdout.split("\n")


def lines_of(session, toy):
    return [l for l in session.stderr_of(toy.process).strip().splitlines()
            if not l.startswith("CRITICAL:")]


class InstanceOnSway(unittest.TestCase):
    def assert_plays_on(self, session, toy):
        session.input.send("key a")
        new_colour(session, MAROON)
        check_escape_ends(self, session, toy)

    def test_another_user_holding_the_name_first_neither_stops_the_start_nor_gets_its_token(self):
        with Sway() as s:
            # The name the toy used to listen on, abstract, which any user can take.
            old = f"@kelpo-{UID}:{s.runtime}/{s.env['WAYLAND_DISPLAY']}"
            squatter = subprocess.Popen(as_user(s, ANOTHER_USER, "bind", old),
                                        stdout=subprocess.PIPE, text=True)
            s.processes.append(squatter)
            self.assertEqual(squatter.stdout.readline().strip(), "listening")
            toy = ToyOnCompositor(s, xwayland=False)
            toy.wait_first_showing()
            self.assertNotIn(old, listening_sockets(toy.process.pid))
            self.assert_plays_on(s, toy)
            squatter.kill()
            self.assertEqual(squatter.stdout.read(), "", "the squatter was sent something")

    def test_what_others_send_is_ignored_with_one_line_and_never_ends_the_toy(self):
        with Sway() as s:
            toy = ToyOnCompositor(s, xwayland=False)
            toy.wait_first_showing()
            names = listening_sockets(toy.process.pid)
            self.assertEqual(len(names), 1, names)
            self.assertFalse(names[0].startswith("@"), names)

            # Another user cannot reach the socket at all.
            out = attack(s, ANOTHER_USER, LONG_LINE, names)
            self.assertTrue(out[0].startswith("refused"), out)
            # Root can; its token is not taken.
            attack(s, 0, "0123456789abcdef0123456789abcdef\\n", names)
            wait_until(lambda: len(lines_of(s, toy)) == 1, 5, "the root's request said")
            self.assertIn("ignored a request to come forward from user 0", lines_of(s, toy)[0])
            # The toy's own user is let in, and anything but a token is refused.
            for message, fault in ((LONG_LINE, "a token longer than 512 characters"),
                                   ("two words\\n", "printable ASCII (byte 32)"),
                                   ("a\\nb\\n", "more than one line")):
                count = len(lines_of(s, toy))
                attack(s, UID, message, names)
                wait_until(lambda: len(lines_of(s, toy)) == count + 1, 5, f"{fault} said")
                self.assertIn(f"ignored a request to come forward from user {UID}",
                              lines_of(s, toy)[-1])
                self.assertIn(fault, lines_of(s, toy)[-1])
            self.assertIsNone(toy.process.poll())
            self.assert_plays_on(s, toy)
            self.assertEqual(len(lines_of(s, toy)), 4, lines_of(s, toy))

    def test_a_socket_answered_by_another_user_does_not_stop_the_start(self):
        with Sway() as s:
            # Root, past the runtime folder's permissions: it holds the playing start's lock and
            # listens, open to all, where the playing start would.
            first = ToyOnCompositor(s, xwayland=False)
            first.wait_first_showing()
            path = listening_sockets(first.process.pid)[0]
            check_escape_ends(self, s, first)
            holder = subprocess.Popen(
                s.enter() + [
                 "/usr/bin/python3", "-c",
                 "import fcntl, socket, sys, time\n"
                 "lock = open(sys.argv[1] + '.lock', 'a'); fcntl.flock(lock, fcntl.LOCK_EX)\n"
                 "s = socket.socket(socket.AF_UNIX); s.bind(sys.argv[1]); s.listen(4)\n"
                 "import os; os.chmod(sys.argv[1], 0o777)\n"
                 "print('listening', flush=True)\n"
                 "while True:\n"
                 "    c, _ = s.accept(); print('received', repr(c.recv(8192)), flush=True)\n",
                 path], stdout=subprocess.PIPE, text=True)
            s.processes.append(holder)
            self.assertEqual(holder.stdout.readline().strip(), "listening")
            toy = ToyOnCompositor(s, xwayland=False)
            toy.wait_first_showing()
            lines = lines_of(s, toy)
            self.assertEqual(len(lines), 1, lines)
            self.assertIn(f"{path} is answered by user 0", lines[0])
            self.assertIn("this start plays", lines[0])
            self.assert_plays_on(s, toy)
            holder.kill()
            # It connected, saw whose socket it was, and closed without a word.
            self.assertEqual(set(holder.stdout.read().splitlines()), {"received b''"})


if __name__ == "__main__":
    skip_unless_runnable(Sway)
    unittest.main()
