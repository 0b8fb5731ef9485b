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

    def over(self, background):
        """The pixel values the screen shows for this picture drawn over `background`."""
        out = array.array("I")
        for row in self.rows:
            out.extend(Screenshot.value(background if p == self.transparent else p) for p in row)
        return out


CAT = Picture("imgGato.bmp")
DOG = Picture("imgCao.bmp")
