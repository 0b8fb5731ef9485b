"""The three voices: the farewell "tchau!", the cat's meow and the dog's bark."""

import math
import os
import struct
import subprocess
import tempfile
import wave

from . import synth as s


def run(cmd):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def _read_mono16(path):
    with wave.open(path, "rb") as w:
        if w.getnchannels() != 1 or w.getsampwidth() != 2:
            raise RuntimeError(f"{path}: expected mono 16-bit")
        raw = w.readframes(w.getnframes())
    return [v / 32768.0 for v in struct.unpack(f"<{len(raw) // 2}h", raw)], w.getframerate()


def farewell(n, rate, workdir):
    """A cheerful Brazilian "tchau!": espeak-ng's pt-br voice, high and lively, brightened by sox.

    The voice is raised, slowed so the word is drawn out and given a rising-falling exclamation; sox then lifts
    the pitch further, adds a small room and levels it. The result is cut or padded to n samples.
    """
    spoken = os.path.join(workdir, "tchau_raw.wav")
    bright = os.path.join(workdir, "tchau_bright.wav")
    run(["espeak-ng", "-v", "pt-br", "-s", "80", "-p", "85", "-a", "160", "-w", spoken, "Tchau!"])
    run(["sox", "-D", spoken, "-r", str(rate), "-b", "16", bright, "silence", "1", "0.01", "0.5%",
         "tempo", "-s", "0.9", "pitch", "250", "treble", "+4", "reverb", "12", "50", "30", "gain", "-n", "-1.5"])
    samples, got_rate = _read_mono16(bright)
    if got_rate != rate:
        raise RuntimeError("sox did not resample")
    samples = samples[:n] + [0.0] * max(0, n - len(samples))
    return s.fade_edges(samples, rate, 0.001, 0.05)


def meow(n, rate):
    """A kitten's "mi-aaau": a rising then falling voice whose vowel opens from /i/ to /a/ to /u/."""
    f0 = s.lerp_points([(0.0, 520.0), (0.15, 700.0), (0.45, 830.0), (0.9, 640.0), (1.35, 430.0)])
    f1 = s.lerp_points([(0.0, 300.0), (0.18, 380.0), (0.5, 950.0), (1.0, 800.0), (1.35, 450.0)])
    f2 = s.lerp_points([(0.0, 1900.0), (0.18, 2300.0), (0.5, 1650.0), (1.0, 1250.0),
                        (1.35, 850.0)])
    formants = lambda t: [(f1(t), 110.0, 1.0), (f2(t), 160.0, 0.8), (3000.0, 250.0, 0.35)]
    amp = s.lerp_points([(0.0, 0.0), (0.12, 0.8), (0.4, 1.0), (1.05, 0.85), (1.42, 0.0)])
    out = s.formant_voice(n, rate, f0, formants, amp, breath=0.12, seed=41, jitter=0.0006)
    return s.fade_edges(s.normalize(out, 0.9), rate, 0.002, 0.05)


def bark(n, rate):
    """Two barks, "au-au": rough, dropping voices with an open /a/ that closes to /u/."""
    out = s.silence(n)
    for start, top, gain in [(0.03, 520.0, 1.0), (0.30, 470.0, 0.9)]:
        length = int(0.19 * rate)
        f0 = lambda t, top=top: top * (0.62 + 0.38 * math.exp(-14.0 * t))
        formants = lambda t: [(760.0 - 700.0 * t, 130.0, 1.0), (1350.0 - 1500.0 * t, 180.0, 0.7),
                              (2600.0, 300.0, 0.3)]
        amp = lambda t: min(1.0, t / 0.012) * math.exp(-13.0 * t) * (
            1.0 + 0.25 * math.sin(s.TAU * 55.0 * t))
        woof = s.formant_voice(length, rate, f0, formants, amp, breath=0.45, seed=int(top),
                               jitter=0.004)
        s.mix_into(out, s.fade_edges(woof, rate, 0.001, 0.03), int(start * rate), gain)
    return s.normalize(out, 0.95)


def decode_mpeg(stream, workdir):
    """LAME's own decoding of a raw MPEG audio stream, as floats, for measuring how it sounds."""
    mp3 = os.path.join(workdir, "measure.mp3")
    decoded = os.path.join(workdir, "measure.wav")
    with open(mp3, "wb") as f:
        f.write(stream)
    run(["lame", "--quiet", "--decode", mp3, decoded])
    return _read_mono16(decoded)[0]


def _mpeg_frames(stream):
    """Splits a raw MPEG audio stream into its frames, checking each header on the way."""
    frames = []
    pos = 0
    while pos + 4 <= len(stream):
        h = stream[pos:pos + 4]
        if h[0] != 0xFF or (h[1] & 0xE0) != 0xE0:
            raise RuntimeError(f"no frame sync at byte {pos}")
        version = (h[1] >> 3) & 3  # 0 is MPEG-2.5
        layer = (h[1] >> 1) & 3  # 1 is Layer III
        if version != 0 or layer != 1:
            raise RuntimeError("expected MPEG-2.5 Layer III")
        kbps = [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160][h[2] >> 4]
        rate = [11025, 12000, 8000][(h[2] >> 2) & 3]
        padding = (h[2] >> 1) & 1
        size = 72 * kbps * 1000 // rate + padding
        frames.append((kbps, padding, stream[pos:pos + size]))
        pos += size
    return frames


def bark_mpeg(samples, rate, workdir, frames_wanted):
    """Encodes the bark as alternating 24 and 16 kbit/s MPEG-2.5 Layer III frames.

    LAME pads most CBR frames, so it runs as VBR with equal minimum and maximum (-V 0 -b X -B X),
    -F to keep that rate in silent frames too, --nores so that no frame borrows bits from another
    (which lets frames of the two encodings interleave), and -t for no info frame. Both encodings
    see the same input, so frame k of either covers the same stretch of sound.
    """
    src = os.path.join(workdir, "bark.wav")
    with wave.open(src, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(struct.pack(f"<{len(samples)}h",
                                  *(int(round(v * 32000)) for v in samples)))
    streams = {}
    for kbps in (24, 16):
        out = os.path.join(workdir, f"bark{kbps}.mp3")
        run(["lame", "--quiet", "-m", "m", "--resample", "11.025", "-V", "0", "-b", str(kbps),
             "-B", str(kbps), "-F", "--nores", "-t", src, out])
        with open(out, "rb") as f:
            streams[kbps] = _mpeg_frames(f.read())
    picked = []
    for k in range(frames_wanted):
        kbps = 24 if k % 2 == 0 else 16
        frame_kbps, padding, frame = streams[kbps][k]
        if frame_kbps != kbps or padding:
            raise RuntimeError(f"frame {k}: LAME gave {frame_kbps} kbit/s, padding {padding}")
        picked.append(frame)
    return b"".join(picked)
