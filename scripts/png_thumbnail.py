#!/usr/bin/env python3
"""Makes a small copy of a screenshot: reads an 8-bit RGB or RGBA PNG (as the game's
--screenshot writes them), shrinks it by averaging boxes of pixels to WIDTH pixels wide
(the height in proportion) and writes it as an RGB PNG. Standard library only.

    python3 scripts/png_thumbnail.py IN.png OUT.png [WIDTH]     (default 320)
"""

import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from assetgen.png import write_png  # noqa: E402


def read_png(path):
    """(width, height, bytes per pixel, pixel bytes) of an 8-bit, non-interlaced RGB or
    RGBA PNG; anything else is refused with a ValueError."""
    with open(path, "rb") as fh:
        blob = fh.read()
    if blob[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s is not a PNG" % path)
    pos, idat, header = 8, bytearray(), None
    while pos + 8 <= len(blob):
        length, kind = struct.unpack(">I4s", blob[pos:pos + 8])
        data = blob[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", data)
        elif kind == b"IDAT":
            idat += data
        elif kind == b"IEND":
            break
        pos += 12 + length
    if header is None:
        raise ValueError("%s has no header" % path)
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError("%s: only 8-bit RGB or RGBA without interlace" % path)
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(bytes(idat))
    stride = width * bpp
    out = bytearray(stride * height)
    prev = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if kind == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 0xFF
        elif kind == 2:
            line = bytearray((a + b) & 0xFF for a, b in zip(line, prev))
        elif kind == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                a = line[i - bpp] if i >= bpp else 0
                b = prev[i]
                c = prev[i - bpp] if i >= bpp else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 0xFF
        elif kind != 0:
            raise ValueError("%s: unknown row filter %d" % (path, kind))
        out[y * stride:(y + 1) * stride] = line
        prev = line
    return width, height, bpp, out


def shrink(width, height, bpp, pixels, new_width):
    """RGB pixels of the picture averaged down to `new_width` (height in proportion)."""
    new_height = max(1, round(height * new_width / width))
    out = bytearray(new_width * new_height * 3)
    for ty in range(new_height):
        y0, y1 = ty * height // new_height, max(ty * height // new_height + 1,
                                                (ty + 1) * height // new_height)
        for tx in range(new_width):
            x0, x1 = tx * width // new_width, max(tx * width // new_width + 1,
                                                  (tx + 1) * width // new_width)
            sums = [0, 0, 0]
            for y in range(y0, y1):
                row = y * width * bpp
                for x in range(x0, x1):
                    i = row + x * bpp
                    sums[0] += pixels[i]
                    sums[1] += pixels[i + 1]
                    sums[2] += pixels[i + 2]
            n = (y1 - y0) * (x1 - x0)
            o = (ty * new_width + tx) * 3
            out[o:o + 3] = bytes((s + n // 2) // n for s in sums)
    return new_width, new_height, out


def main(argv):
    if len(argv) not in (3, 4):
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    width = int(argv[3]) if len(argv) == 4 else 320
    w, h, bpp, pixels = read_png(argv[1])
    tw, th, small = shrink(w, h, bpp, pixels, min(width, w))
    write_png(argv[2], tw, th, small, adaptive=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
