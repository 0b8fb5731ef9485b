"""Writers for the RIFF/WAVE files the program carries: 8-bit PCM, and MPEG Layer-3 frames."""

import struct


def to_unsigned8(signal):
    """Floats in [-1, 1] to unsigned 8-bit samples, 128 being silence."""
    return bytes(max(0, min(255, int(round(128.0 + 127.0 * v)))) for v in signal)


def from_unsigned8(samples):
    """What a player hears of unsigned 8-bit samples, as floats: (byte - 128) / 128."""
    return [(b - 128) / 128.0 for b in samples]


def _chunk(tag, body):
    # An odd-length chunk is followed by one zero byte so the next chunk starts on an even offset;
    # the size field keeps the real length.
    pad = b"\0" if len(body) % 2 else b""
    return tag + struct.pack("<I", len(body)) + body + pad


def _riff(chunks):
    body = b"WAVE" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def pcm8_wave(samples, rate, format_size):
    """A mono 8-bit PCM file: "fmt " (16 bytes, or 18 with a zero extra-size word), "fact", "data"."""
    if format_size not in (16, 18):
        raise ValueError("format chunk of 16 or 18 bytes")
    fmt = struct.pack("<HHIIHH", 1, 1, rate, rate, 1, 8)
    if format_size == 18:
        fmt += struct.pack("<H", 0)
    return _riff([_chunk(b"fmt ", fmt), _chunk(b"fact", struct.pack("<I", len(samples))),
                  _chunk(b"data", bytes(samples))])


def mpeg_layer3_wave(stream, declared_length, rate, bytes_per_second, fact_samples,
                     block_size, frames_per_block, codec_delay):
    """A mono MPEG Layer-3 file with the 30-byte MPEGLAYER3WAVEFORMAT header.

    declared_length may be one byte short of the stream when that byte is zero: the odd-length
    chunk's pad byte then supplies it, and the file still holds every byte of the last frame.
    """
    if declared_length == len(stream) - 1:
        if declared_length % 2 == 0 or stream[-1] != 0:
            raise ValueError("only a zero last byte of an odd-length chunk can ride as its pad")
        data = stream[:-1]
    elif declared_length == len(stream):
        data = stream
    else:
        raise ValueError("declared length must be the stream's length or one byte short")
    fmt = struct.pack("<HHIIHHH", 0x55, 1, rate, bytes_per_second, 1, 0, 12)
    # wID 1 (MPEGLAYER3_ID_MPEG), fdwFlags 2 (padding never used), then block layout and delay.
    fmt += struct.pack("<HIHHH", 1, 2, block_size, frames_per_block, codec_delay)
    assert len(fmt) == 30
    return _riff([_chunk(b"fmt ", fmt), _chunk(b"fact", struct.pack("<I", fact_samples)),
                  _chunk(b"data", data)])
