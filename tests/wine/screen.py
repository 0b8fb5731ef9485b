#!/usr/bin/python3
"""Reads screenshots (binary PPM) for the Wine end-to-end test.

  screen.py pixel SHOT X Y         prints the pixel as RRGGBB
  screen.py find SHOT BMP          prints "X Y" where the picture is drawn with its transparent
                                   colour left out, or "none"
  screen.py cover SHOT             prints "WxH RRGGBB BWxBH": the screenshot's size, the colour of
                                   its four corners ("mixed" when they differ), and the size of the
                                   box around every pixel of another colour (sampled every 8
                                   pixels; 0x0 when there is none)

A picture counts as found at (X, Y) when every sampled opaque pixel of it that falls on the screen
is exactly the stored colour, and the sampled see-through pixels on the screen all show one colour
that is not the transparent one (the window's colour shows through).
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'e2e'))
from xsession import ppm_pixels  # noqa: E402  (the compositor tests read grim's shots with it)


def read_ppm(path):
    """(width, height, RGB bytes) of the binary PPM at `path`; ends the program naming what is
    wrong with it."""
    with open(path, 'rb') as f:
        data = f.read()
    try:
        return ppm_pixels(data)
    except ValueError as e:
        raise SystemExit(f'{path}: {e}')


def read_bmp(path):
    """Returns width, height and rows top first of (r, g, b) for 24-bit and 8-bit pictures."""
    with open(path, 'rb') as f:
        data = f.read()
    if data[:2] != b'BM':
        raise SystemExit(f'{path}: not a bitmap')
    offset, = struct.unpack_from('<I', data, 10)
    header, width, height, _, bits, compression = struct.unpack_from('<IiiHHI', data, 14)
    if compression != 0 or bits not in (8, 24) or height <= 0:
        raise SystemExit(f'{path}: only uncompressed bottom-up 8 or 24 bits per pixel')
    palette = []
    if bits == 8:
        at = 14 + header
        palette = [(data[at + 4 * i + 2], data[at + 4 * i + 1], data[at + 4 * i])
                   for i in range(256)]
    stride = (width * bits // 8 + 3) & ~3
    rows = []
    for y in range(height):
        row_at = offset + (height - 1 - y) * stride
        if bits == 24:
            rows.append([(data[row_at + 3 * x + 2], data[row_at + 3 * x + 1], data[row_at + 3 * x])
                         for x in range(width)])
        else:
            rows.append([palette[data[row_at + x]] for x in range(width)])
    return width, height, rows


def pixel(shot, x, y):
    width, _, pixels = shot
    at = (y * width + x) * 3
    return tuple(pixels[at:at + 3])


def find(shot, picture):
    sw, sh, pixels = shot
    pw, ph, rows = picture
    clear = rows[ph - 1][0]
    opaque = [(x, y) for y in range(ph) for x in range(pw) if rows[y][x] != clear]
    see_through = [(x, y) for y in range(ph) for x in range(pw) if rows[y][x] == clear]
    if not opaque:
        return None
    sample = opaque[::max(1, len(opaque) // 400)]
    clear_sample = see_through[::max(1, len(see_through) // 100)]
    # Anchors spread over the picture, so a picture partly off the screen is found too.
    anchors = opaque[::max(1, len(opaque) // 24)]
    tried = set()
    for ax, ay in anchors:
        needle = bytes(rows[ay][ax])
        start = 0
        while True:
            at = pixels.find(needle, start)
            if at < 0:
                break
            start = at + 1
            if at % 3:
                continue
            sx, sy = (at // 3) % sw, (at // 3) // sw
            origin = (sx - ax, sy - ay)
            if origin in tried:
                continue
            tried.add(origin)
            if matches(shot, rows, origin, sample, clear, clear_sample):
                return origin
    return None


def matches(shot, rows, origin, sample, clear, clear_sample):
    sw, sh, _ = shot
    ox, oy = origin
    seen = 0
    for x, y in sample:
        X, Y = ox + x, oy + y
        if 0 <= X < sw and 0 <= Y < sh:
            if pixel(shot, X, Y) != rows[y][x]:
                return False
            seen += 1
    if seen < len(sample) // 4:
        return False
    around = {pixel(shot, ox + x, oy + y) for x, y in clear_sample
              if 0 <= ox + x < sw and 0 <= oy + y < sh}
    return len(around) == 1 and clear not in around


def cover(shot):
    width, height, _ = shot
    corners = {pixel(shot, x, y) for x in (0, width - 1) for y in (0, height - 1)}
    if len(corners) != 1:
        return f'{width}x{height} mixed 0x0'
    colour = corners.pop()
    xs, ys = [], []
    for y in range(0, height, 8):
        for x in range(0, width, 8):
            if pixel(shot, x, y) != colour:
                xs.append(x)
                ys.append(y)
    box = f'{max(xs) - min(xs) + 1}x{max(ys) - min(ys) + 1}' if xs else '0x0'
    r, g, b = colour
    return f'{width}x{height} {r:02X}{g:02X}{b:02X} {box}'


def main(argv):
    if len(argv) == 5 and argv[1] == 'pixel':
        r, g, b = pixel(read_ppm(argv[2]), int(argv[3]), int(argv[4]))
        print(f'{r:02X}{g:02X}{b:02X}')
    elif len(argv) == 4 and argv[1] == 'find':
        where = find(read_ppm(argv[2]), read_bmp(argv[3]))
        print('none' if where is None else f'{where[0]} {where[1]}')
    elif len(argv) == 3 and argv[1] == 'cover':
        print(cover(read_ppm(argv[2])))
    else:
        raise SystemExit(__doc__)


if __name__ == '__main__':
    main(sys.argv)
