"""A keyboard and a pointer on mutter through its remote-desktop D-Bus interface, driven by lines
on stdin as the tests' input client on sway is:

  move DX DY          relative motion
  button CODE 1|0     press or release a button (evdev code: 272 left, 273 right)
  click CODE          press and release
  key KEYSYM          press and release the keysym named (an XKB name: a, Tab, Escape)

Each line is answered "ok" once mutter has taken the call, or "error: ...". mutter closes a
remote-desktop session when the connection that made it goes away, so this program keeps one
connection for the whole test. Run it with Debian's Python, where python3-dbus is.
"""

import ctypes
import sys

import dbus

BUS_NAME = "org.gnome.Mutter.RemoteDesktop"


def main():
    xkb = ctypes.CDLL("libxkbcommon.so.0")
    xkb.xkb_keysym_from_name.argtypes = [ctypes.c_char_p, ctypes.c_int]
    xkb.xkb_keysym_from_name.restype = ctypes.c_uint32
    bus = dbus.SessionBus()
    desktop = dbus.Interface(bus.get_object(BUS_NAME, "/org/gnome/Mutter/RemoteDesktop"),
                             BUS_NAME)
    path = desktop.CreateSession()
    session = dbus.Interface(bus.get_object(BUS_NAME, path), BUS_NAME + ".Session")
    session.Start()
    print("ready", flush=True)
    for line in sys.stdin:
        words = line.split()
        try:
            if words[:1] == ["move"] and len(words) == 3:
                session.NotifyPointerMotionRelative(float(words[1]), float(words[2]))
            elif words[:1] == ["button"] and len(words) == 3:
                session.NotifyPointerButton(int(words[1]), words[2] != "0")
            elif words[:1] == ["click"] and len(words) == 2:
                session.NotifyPointerButton(int(words[1]), True)
                session.NotifyPointerButton(int(words[1]), False)
            elif words[:1] == ["key"] and len(words) == 2:
                keysym = xkb.xkb_keysym_from_name(words[1].encode(), 0)
                if not keysym:
                    print("error: no such keysym", flush=True)
                    continue
                session.NotifyKeyboardKeysym(keysym, True)
                session.NotifyKeyboardKeysym(keysym, False)
            else:
                print("error: unknown command", flush=True)
                continue
        except dbus.DBusException as e:
            print(f"error: {e.get_dbus_message()}", flush=True)
            continue
        print("ok", flush=True)


if __name__ == "__main__":
    main()
