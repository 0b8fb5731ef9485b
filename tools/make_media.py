#!/usr/bin/python3
"""Makes every media file of the program from nothing: the seventeen sounds, the two animal
pictures, the icon and the window description that carries the pictures.

    /usr/bin/python3 tools/make_media.py [--out assets] [--preview DIR]

Needs sox, lame, espeak-ng (with its pt-br voice), rsvg-convert and ImageMagick's convert; the
same tools give the same bytes. --preview also writes PNGs of the pictures and spectrograms of
the sounds, for looking at them.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

# No __pycache__ folders in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from mediagen import form, keysounds, loudness, pictures, riff, voices  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))

KEY_RATE = 22050
VOICE_RATE = 11025

DOG_SIZE = (241, 302)
DOG_GROUND = (254, 47, 30)
DOG_GROUND_PIXELS = 22789
CAT_SIZE = (250, 236)
CAT_GROUND = (255, 41, 24)
CAT_GROUND_INDEX = 128
CAT_GROUND_PIXELS = 19278

# Every sound is brought to this loudness (mediagen/loudness.py), well under the loudest the
# 8-bit files could carry: even from key to key, and no sound that blasts.
LEVEL_DB = -14.0
# Peaks are limited to these: just under full scale for 8-bit PCM, lower before the MPEG
# encoder, whose decoded waves overshoot the input's peaks.
PCM_CEILING = 0.95
MPEG_CEILING = 0.85


def write(out, name, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)


def pcm8(floats):
    """What the 8-bit file will play: the floats rounded to unsigned bytes and read back."""
    return riff.from_unsigned8(riff.to_unsigned8(floats))


def level_report(played, rate, gain_db, floats, unlimited_peak):
    limited = max(0.0, unlimited_peak - loudness.peak_db(floats))
    return (f"{loudness.level(played, rate):.2f} dB, peak {loudness.peak_db(played):.2f} dBFS, "
            f"gain {gain_db:+.1f} dB" + (f", peaks limited by {limited:.1f} dB" if limited > 0.05
                                         else ""))


def level_pcm(signal, rate):
    """Brings an 8-bit sound to the common level; returns its bytes and a line for the log."""
    floats, played, gain_db = loudness.match_level(signal, rate, LEVEL_DB, PCM_CEILING, pcm8)
    unlimited = loudness.peak_db(signal) + gain_db
    return riff.to_unsigned8(floats), level_report(played, rate, gain_db, floats, unlimited)


def make_sounds(out, work, log):
    for name, what, make, n in keysounds.KEY_SOUNDS:
        signal = make(n)
        if len(signal) != n:
            raise RuntimeError(f"{name}: {len(signal)} samples instead of {n}")
        samples, report = level_pcm(signal, KEY_RATE)
        write(out, f"{name}.wav", riff.pcm8_wave(samples, KEY_RATE, 18))
        log(f"{name}: {what}; {report}")

    samples, report = level_pcm(voices.farewell(32071, KEY_RATE, work), KEY_RATE)
    write(out, "IDR_WAVE_TCHA.wav", riff.pcm8_wave(samples, KEY_RATE, 18))
    log(f"IDR_WAVE_TCHA: a cheerful spoken \"tchau!\"; {report}")

    samples, report = level_pcm(voices.meow(17916, VOICE_RATE), VOICE_RATE)
    write(out, "IDR_WAVE_GATO.wav", riff.pcm8_wave(samples, VOICE_RATE, 16))
    log(f"IDR_WAVE_GATO: a kitten's meow; {report}")

    # 15 frames of 576 samples; the bark and its silence must outlast LAME's start-up delay. The
    # level is measured on LAME's decoding of the frames, since the encoder's low-pass takes
    # some of the sound's top away.
    bark = voices.bark(int(0.8 * VOICE_RATE), VOICE_RATE)
    encoded = {}

    def through_mpeg(floats):
        encoded["stream"] = voices.bark_mpeg(floats, VOICE_RATE, work, 15)
        return voices.decode_mpeg(encoded["stream"], work)

    floats, played, gain_db = loudness.match_level(bark, VOICE_RATE, LEVEL_DB, MPEG_CEILING,
                                                   through_mpeg)
    stream = encoded["stream"]
    write(out, "IDR_WAVE_CAO.wav",
          riff.mpeg_layer3_wave(stream, declared_length=len(stream) - 1, rate=VOICE_RATE,
                                bytes_per_second=2500, fact_samples=8710, block_size=260,
                                frames_per_block=2, codec_delay=1393))
    report = level_report(played, VOICE_RATE, gain_db, floats, loudness.peak_db(bark) + gain_db)
    log(f"IDR_WAVE_CAO: a dog's double bark, au-au; {report}")


def make_pictures(out, preview, log):
    results = {}
    for name, svg, size, ground, target in [
            ("imgCao", "dog.svg", DOG_SIZE, DOG_GROUND, DOG_GROUND_PIXELS),
            ("imgGato", "cat.svg", CAT_SIZE, CAT_GROUND, CAT_GROUND_PIXELS)]:
        w, h = size
        with open(os.path.join(HERE, "art", svg)) as f:
            text = f.read()
        rgba, is_ground, info = pictures.fit_drawing(text, w, h, target, anchor=(w / 2, h))
        pixels = pictures.finish_colours(rgba, is_ground, w, h, ground)
        if name == "imgGato":
            pixels = pictures.quantize(pixels, w, h, 255, keep_out=is_ground)
            palette, indices = pictures.build_palette(pixels, w, h, CAT_GROUND_INDEX, ground)
            bmp = pictures.bmp_8(indices, palette, w, h)
            pixels = [[palette[i] for i in row] for row in indices]
        else:
            bmp = pictures.bmp_24(pixels, w, h)
        write(out, f"{name}.bmp", bmp)
        results[name] = bmp
        log(f"{name}: scale {info['scale']:.4f}, {info['pockets']} enclosed pixels joined the "
            f"animal, {info['moved']} border pixels moved, {len(bmp)} bytes")
        if preview:
            pictures.to_png(pixels, w, h, os.path.join(preview, f"{name}.png"))

    with open(os.path.join(HERE, "art", "icon.svg")) as f:
        rgba = pictures.render_rgba(f.read(), 32, 32)
    icon = [[p[:3] for p in row] for row in rgba]
    icon = pictures.quantize(icon, 32, 32, 256)
    palette, indices = pictures.build_palette(icon, 32, 32)
    write(out, "MAINICON.ico", pictures.ico_8(indices, palette, 32))
    log("MAINICON: 32x32 kitten face")
    if preview:
        pictures.to_png([[palette[i] for i in row] for row in indices], 32, 32,
                        os.path.join(preview, "MAINICON.png"))
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(HERE, "..", "assets"))
    parser.add_argument("--preview", help="folder for PNG previews and spectrograms")
    args = parser.parse_args()
    for tool in ("sox", "lame", "espeak-ng", "rsvg-convert"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing: see tools/README.md")
    if not os.path.exists("/usr/bin/convert"):
        sys.exit("ImageMagick's /usr/bin/convert is missing: see tools/README.md")
    os.makedirs(args.out, exist_ok=True)
    if args.preview:
        os.makedirs(args.preview, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        make_sounds(args.out, work, print)
    pics = make_pictures(args.out, args.preview, print)
    write(args.out, "TFORM1", form.window_description(pics["imgCao"], pics["imgGato"]))
    print("TFORM1: the play window with both pictures")
    if args.preview:
        preview_sounds(args.out, args.preview)


def preview_sounds(out, preview):
    """Spectrograms of every sound; sox reads no MPEG inside WAVE, so LAME decodes the bark."""
    for name in sorted(os.listdir(out)):
        if not name.endswith(".wav"):
            continue
        stem = name[:-4]
        path = os.path.join(out, name)
        if stem == "IDR_WAVE_CAO":
            with open(path, "rb") as f:
                wave_bytes = f.read()
            # The stream starts behind the 70 bytes of headers; the pad byte ends its last frame.
            mp3 = os.path.join(preview, "IDR_WAVE_CAO.mp3")
            with open(mp3, "wb") as f:
                f.write(wave_bytes[70:])
            path = os.path.join(preview, "IDR_WAVE_CAO.decoded.wav")
            subprocess.run(["lame", "--quiet", "--decode", mp3, path], check=True)
        subprocess.run(["sox", path, "-n", "spectrogram", "-t", stem, "-o",
                        os.path.join(preview, f"{stem}.spectrogram.png")], check=True)


if __name__ == "__main__":
    main()
