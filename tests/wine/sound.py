#!/usr/bin/python3
"""Names the sound in one stream captured by ALSA's file plugin, for the Wine end-to-end test.

  sound.py STREAM ASSETS_DIR

Wine opens an ALSA stream per PlaySound in the sound's own format, so a PCM sound arrives
byte for byte: the stream names the asset whose samples it holds, whole or cut short by the next
sound. Prints one line:

  NAME whole SAMPLES          every sample of the asset, nothing more
  NAME cut SAMPLES/TOTAL      the asset's first SAMPLES samples
  NAME gaps SAMPLES/TOTAL     the same, with stretches of silence Wine fed in between

(Behind the null device the driver hands over samples faster than they play, so "whole" says
what reached ALSA, not that nothing cut the sound short.)
  decoded RATE BITS SAMPLES PEAK   no PCM asset matches: what the system decoded (the MPEG voice)
  unknown REASON

The stream's header comes through a pipe, so its length fields are left unset: the samples run
from behind the header to the end of the file.
"""
import glob
import os
import struct
import sys

# Fewer samples than this say too little to tell the sounds apart.
MIN_SAMPLES = 256


def chunks(data, start):
    at = start
    while at + 8 <= len(data):
        tag, size = data[at:at + 4], struct.unpack_from('<I', data, at + 4)[0]
        yield tag, at + 8, size
        at += 8 + size + (size & 1)


def stream_samples(path):
    with open(path, 'rb') as f:
        data = f.read()
    if data[:4] != b'RIFF' or data[8:12] != b'WAVE':
        return None, b''
    fmt = None
    for tag, at, size in chunks(data, 12):
        if tag == b'fmt ':
            fmt = struct.unpack_from('<HHIIHH', data, at)
        elif tag == b'data':
            return fmt, data[at:]  # to the end: the pipe left the size unset
    return fmt, b''


def asset_samples(path):
    with open(path, 'rb') as f:
        data = f.read()
    fmt, samples = None, None
    for tag, at, size in chunks(data, 12):
        if tag == b'fmt ':
            fmt = struct.unpack_from('<HHIIHH', data, at)
        elif tag == b'data':
            samples = data[at:at + size]
    return fmt, samples


def identify(stream, assets):
    fmt, got = stream_samples(stream)
    if fmt is None:
        return 'unknown not a WAVE stream'
    tag, channels, rate, _, align, bits = fmt
    if len(got) < MIN_SAMPLES * align:
        return f'unknown only {len(got)} bytes'
    matches = []
    for path in sorted(glob.glob(os.path.join(assets, 'IDR_WAVE*.wav'))):
        afmt, samples = asset_samples(path)
        if afmt is None or afmt[0] != 1 or afmt[1:3] != (channels, rate) or afmt[5] != bits:
            continue
        # Under load Wine may pad the end of a stream with silence once the sound has played.
        silence = bytes([0x80 if bits == 8 else 0]) * (len(got) - len(samples))
        if samples.startswith(got) or (got.startswith(samples) and got[len(samples):] == silence):
            name = os.path.basename(path)[:-4]
            n = min(len(got), len(samples)) // align
            total = len(samples) // align
            matches.append(f'{name} whole {n}' if n == total else f'{name} cut {n}/{total}')
    if not matches:
        matches = gapped_matches(got, assets, channels, rate, align, bits)
    if len(matches) == 1:
        return matches[0]
    if matches:
        return 'unknown matches ' + ', '.join(matches)
    if tag == 1 and bits == 16:
        values = struct.unpack(f'<{len(got) // 2}h', got[:len(got) // 2 * 2])
        return f'decoded {rate} {bits} {len(values) // channels} {max(abs(v) for v in values)}'
    return f'unknown format {tag} {channels}x{rate} Hz {bits} bits' + closest(got, assets, align)


def same_format_assets(assets, channels, rate, bits):
    for path in sorted(glob.glob(os.path.join(assets, 'IDR_WAVE*.wav'))):
        afmt, samples = asset_samples(path)
        if afmt is not None and afmt[0] == 1 and afmt[1:3] == (channels, rate) and afmt[5] == bits:
            yield os.path.basename(path)[:-4], samples


def gapped_matches(got, assets, channels, rate, align, bits):
    # When Wine's mixer finds the sound's buffers empty (its PlaySound thread late on a loaded
    # machine), it feeds the device silence rather than let it run dry: the sound arrives whole,
    # with stretches of silence inside it.
    quiet = 0x80 if bits == 8 else 0
    heard = bytes(b for b in got if b != quiet)
    matches = []
    for name, samples in same_format_assets(assets, channels, rate, bits):
        own = bytes(b for b in samples if b != quiet)
        if len(heard) >= MIN_SAMPLES * align and own.startswith(heard):
            n = len(heard) * len(samples) // max(len(own), 1) // align
            matches.append(f'{name} gaps {n}/{len(samples) // align}')
    return matches


def closest(got, assets, align):
    # What a failure needs to be looked into: how far the nearest asset agrees.
    best = None
    for path in sorted(glob.glob(os.path.join(assets, 'IDR_WAVE*.wav'))):
        afmt, samples = asset_samples(path)
        if afmt is None:
            continue
        same = next((i for i, (a, b) in enumerate(zip(got, samples)) if a != b),
                    min(len(got), len(samples)))
        if best is None or same > best[1]:
            best = (os.path.basename(path)[:-4], same, len(samples))
    if best is None:
        return ''
    return (f' (stream {len(got) // align} samples; closest {best[0]}: first {best[1] // align}'
            f' of {best[2] // align} samples agree)')


if __name__ == '__main__':
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    print(identify(sys.argv[1], sys.argv[2]))
