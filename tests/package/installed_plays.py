#!/usr/bin/python3
"""Starts an installed kelpo on an X server of its own and sees it play: the maroon play window
with the kitten, a new colour on a key, and the end on Escape (exit code 0, pointer free).

  installed_plays.py PROGRAM
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from xsession import XSession, wait_until  # noqa: E402

MAROON = (128, 0, 0)


def main():
    program = sys.argv[1]
    with XSession(1024, 768) as x:
        toy = x.start([program], {"SDL_AUDIODRIVER": "dummy"}, stdout=subprocess.DEVNULL)
        corner = (x.width - 4, x.height - 4)

        def showing():
            shot = x.screenshot()
            # Maroon all over but for the kitten, which is a picture-sized spot.
            box = shot.box_other_than(MAROON)
            return box and box[2] - box[0] <= 260 and box[3] - box[1] <= 260
        wait_until(showing, 15, "the maroon play window with the kitten")
        print("ok: the play window shows the kitten on maroon")

        x.xdotool("key", "a")
        colour = wait_until(lambda: (lambda c: c if c != MAROON else None)(
            x.screenshot().pixel(*corner)), 5, "a new colour after a key")
        print(f"ok: a key paints the screen {colour}")

        sent = time.monotonic()
        x.xdotool("key", "Escape")
        code, _ = x.wait_exit(toy, 10)
        took = time.monotonic() - sent
        if code != 0:
            raise AssertionError(f"exit code {code}: {x.stderr_of(toy)}")
        if not 1.5 <= took < 4.0:
            raise AssertionError(f"ended {took:.2f} s after Escape, not about 1.5 s")
        if not x.pointer_moves_freely():
            raise AssertionError("the pointer is still held after the end")
        print(f"ok: Escape ends it with code 0 after {took:.2f} s, the pointer free")


if __name__ == "__main__":
    main()
