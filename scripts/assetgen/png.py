"""Minimal PNG writer (8-bit RGB / RGBA, no ancillary chunks)."""

import struct
import zlib


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def _filter_rows(raw, width, height, bpp, adaptive):
    """Returns the filtered scanlines. With adaptive filtering each row gets
    the filter (None, Sub, Up) whose output has the smallest sum of absolute
    signed bytes, the usual heuristic; otherwise every row is stored as is."""
    stride = width * bpp
    out = bytearray()
    prev = bytes(stride)
    for y in range(height):
        row = raw[y * stride:(y + 1) * stride]
        if not adaptive:
            out.append(0)
            out += row
            continue
        sub = bytearray(stride)
        up = bytearray(stride)
        for i in range(stride):
            left = row[i - bpp] if i >= bpp else 0
            sub[i] = (row[i] - left) & 0xFF
            up[i] = (row[i] - prev[i]) & 0xFF
        best = None
        for ftype, data in ((0, row), (1, sub), (2, up)):
            score = sum(b if b < 128 else 256 - b for b in data)
            if best is None or score < best[0]:
                best = (score, ftype, data)
        out.append(best[1])
        out += best[2]
        prev = row
    return bytes(out)


def write_png(path, width, height, pixels, alpha=False, adaptive=False):
    """Writes `pixels` (bytes-like, row-major, 3 or 4 bytes per pixel) to `path`."""
    bpp = 4 if alpha else 3
    if len(pixels) != width * height * bpp:
        raise ValueError("pixel buffer size does not match %dx%d" % (width, height))
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    data = _filter_rows(bytes(pixels), width, height, bpp, adaptive)
    blob = b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", ihdr) + \
        _chunk(b"IDAT", zlib.compress(data, 9)) + _chunk(b"IEND", b"")
    with open(path, "wb") as fh:
        fh.write(blob)
    return len(blob)
