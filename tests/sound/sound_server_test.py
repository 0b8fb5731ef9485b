"""The toy on a real sound server started by the test (PipeWire with pipewire-pulse, or PulseAudio,
named on the command line), under Xvfb, heard through the null sinks' monitors and checked sample
by sample against the program's own sounds: the cat's voice at the start, a burst of keys each
heard once and in order, each cutting off the last; and the server restarting, the default sink
removed and another added, the default switched, with the toy reacting and heard after each.

    sound_server_test.py pipewire|pulseaudio [unittest arguments]
"""

import array
import os
import signal
import subprocess
import sys
import time
import unittest

import soundrun
from soundserver import SoundServer, server_available, wait_until
from xsession import XSession

KIND = sys.argv.pop(1) if len(sys.argv) > 1 and not sys.argv[1].startswith("-") else "pipewire"
# Generous: the machine may be loaded and the servers slow to start.
HEARD = 20
SHORTEST_SOUND = 2688  # samples at 48 kHz: IDR_WAVE6, the shortest a key may pick
# Of the 30 sounds played with every core busy, how many may have a gap. Not none: this machine's
# cores are themselves shared (a guest on a loaded host, other builds beside it), and a real-time
# thread inside cannot keep the host from taking its core away now and then. Measured with the
# load average at 25-40 on 8 cores (bench/RESULTS.md): the toy's PipeWire stream 0-2 of 30, the
# floor client 0-1, SDL's device through pipewire-pulse 9-11.
MOST_GAPPED = 3
FAREWELL = 1.5  # s from Escape, a close request or SIGTERM to the end
# What the end may take beyond the farewell: the sound output's thread is waited for 0.25 s at
# most, the rest is the X connection's end and a loaded machine's slowness. A server that does
# not answer held the end for ever.
END_MARGIN = 1.5


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


@unittest.skipUnless(server_available(KIND), f"{KIND} is not installed")
class SoundServerTest(unittest.TestCase):
    def setUp(self):
        self.server = SoundServer(KIND, sinks=("kelpo_a",))
        self.addCleanup(self.server.close)
        self.x = XSession(640, 480)
        self.addCleanup(self.x.close)
        self.recorders = {}
        self.record("kelpo_a")

    def record(self, sink):
        recorder = soundrun.Recorder(self.server, sink, self.x.workdir, sink)
        self.addCleanup(recorder.stop)
        self.recorders[sink] = recorder
        return recorder

    def start_toy(self):
        toy = soundrun.start_toy(self.x, self.server)
        wait_until(lambda: self.x.windows_of(toy.pid), HEARD, "the play window")
        self.toy = toy
        return toy

    def sounds(self, sink, after=0.0):
        return [s for s in self.recorders[sink].check()[0]
                if s["time"] >= after - soundrun.EARLIEST]

    def wait_heard(self, sink, after, what):
        """Waits until a sound that started after `after` is heard on `sink` and returns it."""
        try:
            return wait_until(lambda: self.sounds(sink, after), HEARD, what, interval=0.1)[0]
        except AssertionError as missing:
            recorder = self.recorders[sink]
            sounds, _, summary = recorder.check()
            samples = array.array("h", open(recorder.raw, "rb").read())
            loud = sum(1 for v in samples if abs(v) > 64)
            raise AssertionError(
                f"{missing}: {len(samples) / 48000:.2f} s recorded, {loud} samples not silent, "
                f"{summary}, sounds {sounds}; the toy said: "
                + (self.x.stderr_of(self.toy).strip() or "nothing")) from None

    def press_until_heard(self, sink, what):
        """Presses one key after another, a second apart, until one is heard on `sink` (a
        server that is back may take a moment to take the toy's stream again); returns the
        first sound heard and the screen colours seen after the presses."""
        deadline = time.monotonic() + HEARD
        colours = set()
        while time.monotonic() < deadline:
            pressed = soundrun.inject_keys(self.x, 1, 50, 50, int(deadline))[0]
            colours.add(self.x.screenshot().pixel(5, 5))
            try:
                return wait_until(lambda: self.sounds(sink, pressed), 1.0, what,
                                  interval=0.1)[0], colours
            except AssertionError:
                continue
        raise AssertionError(f"no key heard on {sink}: {what}")

    def toy_stream_on(self, sink):
        """Whether the toy's stream plays on `sink` (None: on any sink)."""
        indices = {line.split("\t")[0]
                   for line in self.server.pactl("list", "short", "sinks").splitlines()
                   if sink is None or line.split("\t")[1] == sink}
        return any(s[0] in indices for s in self.server.playing_streams())

    def test_cat_at_the_start_then_every_key_once_in_order_each_cutting_off_the_last(self):
        self.start_toy()
        cat = self.wait_heard("kelpo_a", 0.0, "the cat's voice")
        self.assertEqual(cat["name"], "IDR_WAVE_GATO")
        # Faster than all but the shortest sounds last: most are cut off by the next.
        keys = soundrun.inject_keys(self.x, 8, 120, 250, 3)
        try:
            wait_until(lambda: len(self.sounds("kelpo_a", keys[0])) >= len(keys), HEARD,
                       "a sound for every key", interval=0.2)
        except AssertionError as missing:
            sounds, latencies, _ = self.recorders["kelpo_a"].check(keys)
            raise AssertionError(f"{missing}: keys at {keys}, latencies {latencies}, "
                                 f"heard {sounds}") from None
        sounds, latencies, _ = self.recorders["kelpo_a"].check(keys)
        heard = [s for s in sounds if s["time"] >= keys[0] - soundrun.EARLIEST]
        self.assertEqual(len(heard), len(keys), heard)
        self.assertNotIn(None, latencies, "every key heard, each after its own press")
        # Each was found from its exact first sample, which holds nothing of the sound before:
        # that one had ended, or was cut off right there.
        self.assertTrue(any(not s["whole"] for s in heard[:-1]), "no sound was cut off")

    def test_the_server_restarting_under_the_toy(self):
        toy = self.start_toy()
        self.wait_heard("kelpo_a", 0.0, "the cat's voice")
        self.server.stop_server()
        used = cpu_seconds(toy.pid)
        down = time.monotonic()
        wait_until(lambda: "sound device is gone" in self.x.stderr_of(toy), HEARD,
                   "the toy to notice its server gone")
        # Silent meanwhile, and not spinning: it keeps reacting to keys at a child's pace.
        colours = {self.x.screenshot().pixel(5, 5)}
        for _ in range(3):
            soundrun.inject_keys(self.x, 1, 100, 100, 9)
            colours.add(wait_until(lambda: (lambda c: c if c not in colours else None)(
                self.x.screenshot().pixel(5, 5)), HEARD, "a new colour"))
        busy = (cpu_seconds(toy.pid) - used) / (time.monotonic() - down)
        self.assertLess(busy, 0.5, "the toy spins while its server is away")
        # The toy's stream back on the server before its sink is made: on the stand-in sink of
        # two channels the session manager or the server makes while there is none (on PipeWire
        # a stream opened there kept its two channels when moved to the mono sink, and got every
        # sound 3 dB louder, clipped).
        self.server.restart(("kelpo_a",), meanwhile=lambda: wait_until(
            lambda: self.toy_stream_on(None), HEARD, "the toy's stream on the stand-in sink"))
        # Said once the output really plays again (the server asks it for sound).
        wait_until(lambda: "sound device is back" in self.x.stderr_of(toy), HEARD,
                   "the toy to say its sound is back")
        self.press_until_heard("kelpo_a", "a key after the server came back")
        log = self.x.stderr_of(toy)
        self.assertEqual(log.count("sound device is gone"), 1, log)
        self.assertEqual(log.count("sound device is back"), 1, log)
        self.assertIsNone(toy.poll())

    def test_the_default_sink_removed_another_added_then_switched(self):
        toy = self.start_toy()
        self.wait_heard("kelpo_a", 0.0, "the cat's voice")
        self.server.remove_sink("kelpo_a")
        self.server.add_sink("kelpo_b")
        self.server.set_default("kelpo_b")
        self.record("kelpo_b")
        wait_until(lambda: self.toy_stream_on("kelpo_b"), HEARD, "the toy's stream on kelpo_b")
        self.press_until_heard("kelpo_b", "a key on the sink added")

        self.server.add_sink("kelpo_c")
        self.record("kelpo_c")
        self.server.set_default("kelpo_c")
        wait_until(lambda: self.toy_stream_on("kelpo_c"), HEARD, "the toy's stream on kelpo_c")
        self.press_until_heard("kelpo_c", "a key on the default switched to")
        # (The old default's recording cannot tell: the server moves recordings of the default
        # sink's monitor along with the default.)
        self.assertFalse(self.toy_stream_on("kelpo_b"))
        self.assertIsNone(toy.poll())
        # Moving a stream is the server's work: nothing for the toy to say.
        self.assertNotIn("sound device", self.x.stderr_of(toy))

    def test_no_gap_with_every_core_busy(self):
        # The machine loaded with one busy worker a core. A player late for the server leaves a
        # gap: silence inserted inside a sound, a whole number of the graph's cycles long. Only
        # those are counted: a loaded machine also makes the recording itself lose whole cycles
        # now and then (samples missing, no silence: seen alike under the toy, under the floor
        # client and under a second recorder of PipeWire's own), which no player can cause.
        if subprocess.run(["chrt", "-f", "1", "true"], capture_output=True).returncode != 0:
            self.skipTest("no real-time priority on this machine: a loaded machine may starve "
                          "any player, and the toy plays on without it")
        toy = self.start_toy()
        self.wait_heard("kelpo_a", toy.started, "the cat's voice")
        stress = subprocess.Popen(["stress-ng", "--cpu", str(os.cpu_count()), "--quiet"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            keys = soundrun.inject_keys(self.x, 30, 150, 300, 11)
            wait_until(lambda: len(self.sounds("kelpo_a", keys[0])) >= len(keys) - 2, HEARD,
                       "the keys' sounds", interval=0.2)
        finally:
            stress.terminate()
            stress.wait()
        sounds = self.sounds("kelpo_a", keys[0])
        gapped = [s for s in sounds if "gap" in s["damage"]]
        self.assertLessEqual(len(gapped), MOST_GAPPED, f"{len(gapped)} of {len(sounds)} sounds "
                             f"with a gap; all damage: "
                             f"{[s['damage'] for s in sounds if s['damage']]}")

    def test_the_cat_is_heard_no_later_than_the_first_frame(self):
        # Measured at the sink: on PipeWire the graph takes a new stream only after two cycles of
        # the long quantum it idles at, and a frame shown once the device is open came 70 ms
        # before the voice. Recorded in reads of 2048 samples, so that the recording does not
        # hold the graph at a short cycle itself; the stamps still bound each sample's time. (On a
        # machine so loaded that the first frame itself takes several hundred milliseconds, the
        # voice comes first whatever the toy does.)
        self.recorders.pop("kelpo_a").stop()
        self.recorders["kelpo_a"] = recorder = soundrun.Recorder(
            self.server, "kelpo_a", self.x.workdir, "idle", chunk=2048)
        self.addCleanup(recorder.stop)
        toy = soundrun.start_toy(self.x, self.server, {"KELPO_TRACE_FIRST_FRAME": "1"})
        self.toy = toy
        cat = self.wait_heard("kelpo_a", toy.started, "the cat's voice")
        self.assertEqual(cat["name"], "IDR_WAVE_GATO")
        line = wait_until(lambda: next((l for l in self.x.stderr_of(toy).splitlines()
                                        if l.startswith("kelpo: first frame presented at ")),
                                       None), HEARD, "the first frame")
        frame = float(line.split()[-1])
        self.assertLessEqual(cat["time"], frame + 0.020,
                             f"the voice {1000 * (cat['time'] - frame):.0f} ms after the frame")

    def test_every_channel_of_a_sink_of_eight_gets_the_sound(self):
        # As PulseAudio plays a sound of one channel on a sink of many: in every channel but the
        # low-frequency one. The monitor is read with the sink's own channel map: read with
        # another (libpulse's default for eight channels), PipeWire's remix of the unnamed
        # channels leaves the reader's last two silent, whatever plays.
        cases = {"eight unnamed channels": ",".join(f"aux{i}" for i in range(8)),
                 "7.1": "front-left,front-right,front-center,lfe,rear-left,rear-right,"
                        "side-left,side-right"}
        # The sink of eight alone: the toy's stream takes the channels of the sink it is first
        # linked to, and a default just switched may not have reached the session manager yet.
        self.server.remove_sink("kelpo_a")
        for number, (what, channel_map) in enumerate(cases.items()):
            with self.subTest(sink=what):
                sink = f"kelpo_eight{number}"
                self.server.add_sink(sink, channel_map, rate=192000)
                self.addCleanup(self.server.remove_sink, sink)
                self.server.set_default(sink)
                raw = os.path.join(self.x.workdir, f"{sink}.raw")
                recorder = subprocess.Popen(
                    ["parec", "-d", f"{sink}.monitor", "--raw", "--format=s16le", "--rate=192000",
                     "--channels=8", f"--channel-map={channel_map}", raw],
                    env=self.server.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                self.addCleanup(soundrun.stop, recorder)
                wait_until(lambda: os.path.exists(raw) and os.path.getsize(raw) > 0, HEARD,
                           "the recording of the sink of eight")
                toy = self.start_toy()

                def loud_per_channel():
                    samples = array.array("h", open(raw, "rb").read())
                    samples = samples[:len(samples) - len(samples) % 8]
                    return [sum(1 for v in samples[c::8] if abs(v) > 64) for c in range(8)]
                # The cat's voice is 1.6 s long: half of it is plenty in the loudest channel.
                loud = wait_until(lambda: (lambda n: n if max(n) > 192000 // 2 else None)(
                    loud_per_channel()), HEARD, "the cat's voice on the sink of eight")
                soundrun.stop(toy)
                soundrun.stop(recorder)
                loud = loud_per_channel()
                self.server.remove_sink(sink)
                positions = channel_map.split(",")
                for channel, position in enumerate(positions):
                    if position == "lfe":
                        self.assertEqual(loud[channel], 0, f"{position} carries the sound: {loud}")
                    else:
                        self.assertGreater(loud[channel], max(loud) * 0.9,
                                           f"{position} lacks the sound: {loud}")

    def window_size(self, window):
        out = self.x.run("xdotool", "getwindowgeometry", "--shell", str(window), check=False)
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return (int(values["WIDTH"]), int(values["HEIGHT"])) if "WIDTH" in values else None

    def react_to_a_key(self):
        """Presses a key and waits until the toy shows its new colour: its keys arrive."""
        before = self.x.screenshot().pixel(5, 5)
        soundrun.inject_keys(self.x, 1, 50, 50, 5)
        wait_until(lambda: self.x.screenshot().pixel(5, 5) != before, HEARD, "a new colour")

    def check_end_with_the_server_stopped(self, when, how):
        """A stopped process is a server that accepts and never answers: libpulse, in SDL's
        driver or the toy's own stream, waits on it for ever. With the server stopped before the
        start or while the toy plays, `how` ends the toy 1.5 s later with exit 0, the window at
        its full size to the last."""
        if when == "before the start":
            self.server.freeze()
        toy = self.start_toy()
        window = self.x.windows_of(toy.pid)[0]
        if when == "during play":
            self.wait_heard("kelpo_a", toy.started, "the cat's voice")
            self.server.freeze()
        self.react_to_a_key()
        self.assertEqual(self.window_size(window), (640, 480))
        asked = time.monotonic()
        if how == "Escape":
            self.x.xdotool("key", "Escape")
        elif how == "SIGTERM":
            toy.send_signal(signal.SIGTERM)
        else:
            self.x.run(os.environ["E2E_X11_PROBE"], "close", str(window))
        sizes = set()
        while toy.poll() is None and time.monotonic() < asked + FAREWELL + END_MARGIN:
            sizes.add(self.window_size(window))
            time.sleep(0.02)
        self.assertEqual(sizes - {None}, {(640, 480)}, "the window changed size on the way out")
        try:
            code, _ = self.x.wait_exit(toy, 0.1)
        except AssertionError:
            raise AssertionError(
                f"not ended {FAREWELL + END_MARGIN} s after {how}; the toy said: "
                + (self.x.stderr_of(toy).strip() or "nothing")) from None
        took = time.monotonic() - asked
        log = self.x.stderr_of(toy)
        self.assertEqual(code, 0, log)
        self.assertGreater(took, FAREWELL - 0.1, "the farewell's wait was cut short")
        self.assertLessEqual(log.count("does not answer"), 1, log)

    def test_escape_ends_with_the_server_stopped_before_the_start(self):
        self.check_end_with_the_server_stopped("before the start", "Escape")

    def test_escape_ends_with_the_server_stopped_during_play(self):
        self.check_end_with_the_server_stopped("during play", "Escape")

    def test_sigterm_ends_with_the_server_stopped_during_play(self):
        self.check_end_with_the_server_stopped("during play", "SIGTERM")

    def test_a_close_request_ends_with_the_server_stopped_during_play(self):
        self.check_end_with_the_server_stopped("during play", "a close request")

if __name__ == "__main__":
    unittest.main()
