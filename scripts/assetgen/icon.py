"""The program icon for desktop menus: the front of a yellow school bus on a
rounded blue square, drawn at each size the hicolor theme gets."""

import os

from . import vector as v
from .png import write_png

SIZES = (64, 256)


def make_icon(size):
    s = size / 256.0
    cv = v.Canvas(size, size)

    def box(x0, y0, x1, y1, r):
        return v.rbox(x0 * s, y0 * s, x1 * s, y1 * s, r * s)

    tile = box(8, 8, 248, 248, 48)
    cv.fill(tile, v.vgrad(8 * s, 248 * s, (76, 160, 236), (30, 96, 190)))
    body = box(48, 44, 208, 206, 26)
    cv.fill(v.translate(body, 0, 6 * s), (0, 0, 0, 0.3), soft=5.0 * s)
    cv.fill(body, v.vgrad(44 * s, 206 * s, (255, 214, 60), (236, 168, 12)))
    cv.fill(box(64, 62, 192, 124, 12), v.vgrad(62 * s, 124 * s, (206, 236, 252), (120, 176, 220)))
    cv.fill(box(60, 150, 196, 160, 5), (40, 36, 52))
    for cx in (84, 172):
        cv.fill(v.circle(cx * s, 180 * s, 12 * s), (255, 250, 220))
    for x0 in (60, 168):
        cv.fill(box(x0, 204, x0 + 28, 232, 8), (40, 36, 52))
    return cv


def generate(out_dir, log=print):
    os.makedirs(out_dir, exist_ok=True)
    total = 0
    for size in SIZES:
        cv = make_icon(size)
        total += write_png(os.path.join(out_dir, "morning-route-%d.png" % size), cv.w, cv.h,
                           cv.rgba_bytes(), alpha=True, adaptive=True)
    log("icon: %d sizes, %d bytes" % (len(SIZES), total))
    return total
