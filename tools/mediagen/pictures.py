"""The two animal pictures and the icon: SVG drawings rendered by rsvg-convert, finished here.

A picture is drawn on a flat ground of one exact colour that the program leaves undrawn. So that
no blended fringe of that colour rings the animal, the animal's silhouette is cut hard (alpha at
least one half) and its antialiased edge is blended over the outline colour instead of the ground.
The ground must then be one region, joined to the picture's edges, of an exact number of pixels:
the drawing is scaled until the count is close, and single pixels on the silhouette's border are
moved between ground and outline until it is exact.
"""

import re
import struct
import subprocess
from collections import deque

OUTLINE = (43, 43, 43)


def render_rgba(svg_text, width, height, fit_scale=None, anchor=None):
    """Renders the SVG to a list of (r, g, b, a) rows; fit_scale scales its "fit" group."""
    if fit_scale is not None:
        ax, ay = anchor
        k = fit_scale
        matrix = f'matrix({k:.6f} 0 0 {k:.6f} {ax * (1 - k):.6f} {ay * (1 - k):.6f})'
        svg_text, count = re.subn(r'(<g id="fit" transform=")[^"]*(")', rf'\g<1>{matrix}\g<2>',
                                  svg_text)
        if count != 1:
            raise RuntimeError('the drawing needs exactly one <g id="fit" transform="...">')
    png = subprocess.run(["rsvg-convert", "-w", str(width), "-h", str(height), "-f", "png"],
                         input=svg_text.encode(), check=True, capture_output=True).stdout
    raw = subprocess.run(["/usr/bin/convert", "png:-", "-depth", "8", "rgba:-"], input=png,
                         check=True, capture_output=True).stdout
    if len(raw) != width * height * 4:
        raise RuntimeError("unexpected raster size from convert")
    return [[tuple(raw[(y * width + x) * 4:(y * width + x) * 4 + 4]) for x in range(width)]
            for y in range(height)]


def _neighbours4(x, y, w, h):
    for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
        nx, ny = x + dx, y + dy
        if 0 <= nx < w and 0 <= ny < h:
            yield nx, ny


def ground_region(is_ground, w, h):
    """The set of ground pixels 4-connected to the bottom-left corner."""
    start = (0, h - 1)
    if not is_ground[start[1]][start[0]]:
        raise RuntimeError("the bottom-left pixel must be ground")
    seen = {start}
    todo = deque([start])
    while todo:
        x, y = todo.popleft()
        for n in _neighbours4(x, y, w, h):
            if n not in seen and is_ground[n[1]][n[0]]:
                seen.add(n)
                todo.append(n)
    return seen


def _ring_connected(is_ground, x, y, w, h):
    """Whether removing (x, y) from the ground leaves its ground 4-neighbours joined locally.

    If they are joined through the surrounding 3x3 ring, any path through (x, y) can go round it,
    so the ground stays one region.
    """
    ring = [(x + dx, y + dy) for dx, dy in
            ((-1, -1), (0, -1), (1, -1), (1, 0), (1, 1), (0, 1), (-1, 1), (-1, 0))]
    inside = {p for p in ring if 0 <= p[0] < w and 0 <= p[1] < h and is_ground[p[1]][p[0]]}
    direct = [p for p in inside if abs(p[0] - x) + abs(p[1] - y) == 1]
    if len(direct) <= 1:
        return True
    seen = {direct[0]}
    todo = [direct[0]]
    while todo:
        px, py = todo.pop()
        for q in ((px + 1, py), (px - 1, py), (px, py + 1), (px, py - 1)):
            if q in inside and q not in seen:
                seen.add(q)
                todo.append(q)
    return all(p in seen for p in direct)


def _count8(is_ground, x, y, w, h, value):
    c = 0
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            if dx or dy:
                nx, ny = x + dx, y + dy
                if 0 <= nx < w and 0 <= ny < h and is_ground[ny][nx] == value:
                    c += 1
    return c


def adjust_ground(is_ground, w, h, target):
    """Moves single border pixels between ground and animal until the ground has target pixels.

    Pixels that stick out most (most neighbours on the other side) go first, which smooths the
    outline instead of roughening it. Returns how many pixels moved.
    """
    moved = 0
    while True:
        count = sum(row.count(True) for row in is_ground)
        if count == target:
            return moved
        shrink = count > target
        best = None
        for y in range(h):
            for x in range(w):
                if is_ground[y][x] != shrink or (x, y) == (0, h - 1):
                    continue
                if not any(is_ground[ny][nx] != shrink for nx, ny in _neighbours4(x, y, w, h)):
                    continue
                if shrink and not _ring_connected(is_ground, x, y, w, h):
                    continue
                score = _count8(is_ground, x, y, w, h, not shrink)
                if best is None or score > best[0]:
                    best = (score, x, y)
        if best is None:
            raise RuntimeError("no border pixel left to move")
        _, x, y = best
        is_ground[y][x] = not shrink
        moved += 1


def silhouette(rgba, w, h):
    """Ground where the drawing is less than half opaque; the ground is then the region joined to
    the bottom-left corner, and any enclosed pocket of ground joins the animal."""
    is_ground = [[rgba[y][x][3] < 128 for x in range(w)] for y in range(h)]
    region = ground_region(is_ground, w, h)
    pockets = 0
    for y in range(h):
        for x in range(w):
            if is_ground[y][x] and (x, y) not in region:
                is_ground[y][x] = False
                pockets += 1
    return is_ground, pockets


def fit_drawing(svg_text, w, h, target, anchor, low=0.85, high=1.15):
    """Finds the scale of the drawing whose ground comes closest to target pixels."""
    def ground_at(k):
        rgba = render_rgba(svg_text, w, h, k, anchor)
        is_ground, pockets = silhouette(rgba, w, h)
        return rgba, is_ground, pockets, sum(row.count(True) for row in is_ground)

    # A bigger drawing leaves less ground: bisect on the scale.
    best = None
    for _ in range(14):
        mid = (low + high) / 2
        rgba, is_ground, pockets, count = ground_at(mid)
        if best is None or abs(count - target) < abs(best[3] - target):
            best = (rgba, is_ground, pockets, count, mid)
        if count > target:
            low = mid
        else:
            high = mid
        if abs(count - target) <= 40:
            break
    rgba, is_ground, pockets, count, k = best
    moved = adjust_ground(is_ground, w, h, target)
    region = ground_region(is_ground, w, h)
    if len(region) != target or sum(row.count(True) for row in is_ground) != target:
        raise RuntimeError("the ground is not one region of the target size")
    return rgba, is_ground, {"scale": k, "pockets": pockets, "moved": moved}


def finish_colours(rgba, is_ground, w, h, ground_colour):
    """Flat ground; animal pixels blended over the outline colour so the rim stays dark."""
    out = []
    for y in range(h):
        row = []
        for x in range(w):
            if is_ground[y][x]:
                row.append(ground_colour)
                continue
            r, g, b, a = rgba[y][x]
            c = tuple((v * a + o * (255 - a) + 127) // 255 for v, o in zip((r, g, b), OUTLINE))
            if c == ground_colour:
                # Never let a pixel of the animal take the ground's exact colour.
                c = (c[0], c[1] + 1, c[2])
            row.append(c)
        out.append(row)
    return out


def quantize(pixels, w, h, colours, keep_out=None):
    """Reduces the picture to at most `colours` colours with ImageMagick (no dithering).

    keep_out marks pixels that are not sent to the quantizer (the ground of the cat, whose colour
    has its own palette entry); they come back as None.
    """
    filler = (255, 255, 255)
    ppm = bytearray(f"P6 {w} {h} 255\n".encode())
    for y in range(h):
        for x in range(w):
            ppm += bytes(filler if keep_out and keep_out[y][x] else pixels[y][x])
    raw = subprocess.run(["/usr/bin/convert", "ppm:-", "-dither", "None", "-colors", str(colours),
                          "-depth", "8", "rgb:-"], input=bytes(ppm), check=True,
                         capture_output=True).stdout
    out = []
    for y in range(h):
        row = []
        for x in range(w):
            i = (y * w + x) * 3
            row.append(None if keep_out and keep_out[y][x] else tuple(raw[i:i + 3]))
        out.append(row)
    return out


def build_palette(pixels, w, h, reserved_index=None, reserved_colour=None):
    """A 256-entry palette of the picture's colours (darkest first) and the index picture."""
    used = sorted({p for row in pixels for p in row if p is not None},
                  key=lambda c: (0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2], c))
    slots = [i for i in range(256) if i != reserved_index]
    if len(used) > len(slots):
        raise RuntimeError("too many colours for the palette")
    if reserved_colour in used:
        raise RuntimeError("the reserved colour must belong to its own entry only")
    palette = [(0, 0, 0)] * 256
    index_of = {}
    for slot, colour in zip(slots, used):
        palette[slot] = colour
        index_of[colour] = slot
    if reserved_index is not None:
        palette[reserved_index] = reserved_colour
    indices = [[reserved_index if p is None else index_of[p] for p in row] for row in pixels]
    return palette, indices


def _row_bytes(row_values, bytes_per_pixel):
    raw = bytearray()
    for v in row_values:
        raw += bytes((v[2], v[1], v[0])) if bytes_per_pixel == 3 else bytes((v,))
    raw += b"\0" * ((-len(raw)) % 4)
    return raw


def _info_header(w, h, bits, image_size, colours_used):
    # 40-byte BITMAPINFOHEADER: no compression, resolution fields zero.
    return struct.pack("<IiiHHIIiiII", 40, w, h, 1, bits, 0, image_size, 0, 0, colours_used, 0)


def bmp_24(pixels, w, h):
    data = b"".join(_row_bytes(pixels[y], 3) for y in reversed(range(h)))
    offset = 14 + 40
    return (b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset)
            + _info_header(w, h, 24, len(data), 0) + data)


def bmp_8(indices, palette, w, h):
    data = b"".join(_row_bytes(indices[y], 1) for y in reversed(range(h)))
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    offset = 14 + 40 + len(table)
    return (b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset)
            + _info_header(w, h, 8, len(data), 256) + table + data)


def ico_8(indices, palette, size):
    """An icon file of one size×size image, 8 bits with 256 colours and an all-zero AND mask."""
    xor = b"".join(_row_bytes(indices[y], 1) for y in reversed(range(size)))
    mask_row = ((size + 31) // 32) * 4
    mask = b"\0" * (mask_row * size)
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    # In an icon the header's height counts the colour image and the mask together.
    image = _info_header(size, 2 * size, 8, len(xor) + len(mask), 256) + table + xor + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, 1, 8, len(image), 6 + 16)
    return directory + entry + image


def to_png(pixels, w, h, path):
    """Writes a PNG for looking at the result (not part of the assets)."""
    ppm = bytearray(f"P6 {w} {h} 255\n".encode())
    for row in pixels:
        for p in row:
            ppm += bytes(p)
    subprocess.run(["/usr/bin/convert", "ppm:-", path], input=bytes(ppm), check=True)
