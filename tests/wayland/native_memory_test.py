"""Ten minutes of play with the real program as a native Wayland client of sway 1.7 run headless:
keys and the cat following the pointer, and the toy's resident memory flat (within 1 MiB) after
the first minute. Labelled long: the sanitizer run (scripts/test-sanitizers.sh) runs it, where a
leak shows as growth even when the memory is freed at the end; the test command leaves it out."""

import unittest

from compositor import (Sway, ToyOnCompositor, check_escape_ends, new_colour,
                        skip_unless_runnable)
from long_play import SAMPLE_SECONDS, growth_after, play

MINUTES = 10
ALLOWED_KIB = 1024


def sanitizer_options(session):
    """The session's ASAN_OPTIONS with a quarantine of 1 MiB, or nothing without sanitizers.
    AddressSanitizer keeps freed memory out of use to catch a late use of it, by default up to
    256 MiB: over ten minutes its quarantine would grow with every frame and look like a leak.
    1 MiB fills within the first minute."""
    options = session.env.get("ASAN_OPTIONS")
    return {"ASAN_OPTIONS": options + ":quarantine_size_mb=1"} if options else {}


class MemoryOverLongPlay(unittest.TestCase):
    def test_resident_memory_is_flat_after_the_first_minute(self):
        with Sway(xwayland=False) as s:
            env = {"SDL_AUDIODRIVER": "dummy", **sanitizer_options(s)}
            toy = ToyOnCompositor(s, xwayland=False, extra_env=env)
            toy.wait_first_showing()
            samples, keys, moves = play(s, toy, MINUTES)
            at_minute, last, highest, _ = growth_after(samples)
            series = ", ".join(f"{t:.0f} s {kib} KiB" for t, kib in samples)
            print(f"{keys} keys, {moves} moves; VmRSS every {SAMPLE_SECONDS} s: {series}")
            self.assertLessEqual(highest, ALLOWED_KIB,
                                 f"grew {highest} KiB after the first minute ({at_minute} KiB "
                                 f"then, {last:+} KiB at the end)")
            # Still playing after all that: a key colours the whole output but for the cat, and
            # Escape ends the toy with code 0.
            shot = s.screenshot()
            s.input.send("key a")
            new_colour(s, shot.pixel(0, shot.height - 1))
            check_escape_ends(self, s, toy)


if __name__ == "__main__":
    skip_unless_runnable(Sway)
    unittest.main()
