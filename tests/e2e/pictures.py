"""The animal pictures as the program should draw them: read from the media files the program
embeds, with the transparent colour (the bottom-left pixel's) replaced by the window colour."""

import array
import os
import struct

from xsession import Screenshot

ASSETS = os.environ.get("KELPO_ASSETS", os.path.join(os.path.dirname(__file__), "..", "..",
                                                     "assets"))


class Picture:
    def __init__(self, name):
        self.name = name
        with open(os.path.join(ASSETS, name), "rb") as f:
            data = f.read()
        if data[:2] != b"BM":
            raise ValueError(f"{name} is not a bitmap file")
        offset, = struct.unpack_from("<I", data, 10)
        width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
        palette = [data[54 + 4 * i:54 + 4 * i + 3] for i in range(256)] if bits == 8 else None
        stride = (width * bits // 8 + 3) & ~3
        self.width, self.height = width, height
        rows = []
        for y in range(height):  # stored bottom-up
            row = data[offset + y * stride:offset + y * stride + stride]
            pixels = []
            for x in range(width):
                bgr = palette[row[x]] if bits == 8 else row[3 * x:3 * x + 3]
                pixels.append((bgr[2], bgr[1], bgr[0]))
            rows.append(pixels)
        rows.reverse()
        self.rows = rows
        self.transparent = rows[-1][0]

    def opaque_box(self):
        """The box (left, top, right, bottom) of the picture's drawn pixels, in its own
        coordinates."""
        rows = [y for y, row in enumerate(self.rows) if any(p != self.transparent for p in row)]
        cols = [x for x in range(self.width) if any(r[x] != self.transparent for r in self.rows)]
        return cols[0], rows[0], cols[-1] + 1, rows[-1] + 1

    def over(self, background, shown_as=None):
        """The pixel values the screen shows for this picture drawn over `background`; with
        `shown_as`, each picture colour as that function says the screen keeps it."""
        out = array.array("I")
        for row in self.rows:
            out.extend(Screenshot.value(background if p == self.transparent else
                                        shown_as(p) if shown_as else p) for p in row)
        return out


CAT = Picture("imgGato.bmp")
DOG = Picture("imgCao.bmp")


def place_of(shot, picture, background, shown_as=None):
    """Where the screenshot shows exactly `picture` drawn over `background` and nothing else but
    the background: the picture's top-left corner, or None. `shown_as`: see Picture.over."""
    box = shot.box_other_than(background)
    if box is None:
        return None
    left, top, _, _ = picture.opaque_box()
    x, y = box[0] - left, box[1] - top
    if x < 0 or y < 0 or x + picture.width > shot.width or y + picture.height > shot.height:
        return None  # partly off screen: not needed by the tests
    region = shot.region(x, y, picture.width, picture.height)
    if region != picture.over(background, shown_as):
        return None
    # Nothing else on screen: the other pixels outside the picture are all background.
    if shot.count_outside(background, (x, y, x + picture.width, y + picture.height)):
        return None
    return x, y
