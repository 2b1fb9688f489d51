"""Pictures of the animal puzzles: a deer, a duck, a fox and a squirrel in a
meadow, each cut into five pieces four ways (one way per board), a faded
board picture per cut with the places marked, and the banner that carries the
animal's name at the end.

    puzzle/<animal>.png               the whole picture (320 x 320)
    puzzle/<animal>_board<B>.png      board B (1-4): the picture faded, places outlined
    puzzle/<animal>_<B>_<K>.png       piece K (1-5) of board B
    puzzle/name_banner.png            the ribbon under the animal's name (387 x 116)
"""

import os

from . import vector as v
from .png import write_png

SIZE = 320
ANIMALS = ("deer", "duck", "fox", "squirrel")

# The five places of each board, as (x0, y0, x1, y1) in picture pixels (y down).
CUTS = {
    1: [(i * 64, 0, (i + 1) * 64, SIZE) for i in range(5)],
    2: [(0, i * 64, SIZE, (i + 1) * 64) for i in range(5)],
    3: [(0, 0, 160, 128), (160, 0, 320, 128),
        (0, 128, 107, 320), (107, 128, 213, 320), (213, 128, 320, 320)],
    4: [(0, 0, 107, 192), (107, 0, 213, 192), (213, 0, 320, 192),
        (0, 192, 160, 320), (160, 192, 320, 320)],
}


def meadow(cv):
    cv.fill(v.rbox(0, 0, SIZE, SIZE), v.vgrad(0, 200, (120, 190, 240), (200, 232, 250)))
    cv.fill(v.ellipse(250, 60, 30, 30), (255, 236, 150))
    cv.fill(v.rbox(0, 215, SIZE, SIZE), v.vgrad(215, SIZE, (120, 190, 90), (70, 140, 60)))
    for x, y in ((30, 290), (90, 300), (280, 285), (200, 305)):
        cv.fill(v.circle(x, y, 5), (250, 250, 250))
        cv.fill(v.circle(x, y, 2), (250, 210, 60))


def eye(cv, x, y, r=5):
    cv.fill(v.circle(x, y, r), (20, 20, 25))
    cv.fill(v.circle(x - r * 0.35, y - r * 0.35, r * 0.35), (255, 255, 255))


def deer(cv):
    body, dark, light = (170, 105, 55), (120, 70, 35), (245, 225, 195)
    for x0, x1 in ((115, 110), (140, 142), (205, 208), (228, 235)):
        cv.fill(v.segment(x0, 200, x1, 270, 7), dark)
        cv.fill(v.rbox(x1 - 8, 266, x1 + 8, 276, 3), (50, 35, 25))
    cv.fill(v.ellipse(175, 180, 78, 42), body)
    cv.fill(v.ellipse(175, 200, 50, 16), light)
    cv.fill(v.ellipse(250, 165, 12, 9), light)
    cv.fill(v.polygon([(95, 175), (130, 160), (105, 95), (80, 105)], 6), body)
    cv.fill(v.ellipse(88, 92, 30, 22), body)
    cv.fill(v.ellipse(64, 102, 14, 11), dark)
    cv.fill(v.circle(56, 100, 5), (30, 20, 15))
    for sx in (-1, 1):
        cv.fill(v.ellipse(100 + 22 * sx, 68, 8, 16), body)
    for bx, by, tx, ty in ((95, 70, 80, 25), (105, 68, 130, 22), (85, 45, 65, 35),
                           (118, 42, 140, 40)):
        cv.fill(v.segment(bx, by, tx, ty, 4), (110, 80, 50))
    eye(cv, 92, 86)
    for x, y in ((160, 165), (190, 158), (215, 172)):
        cv.fill(v.circle(x, y, 5), light)


def duck(cv):
    cv.fill(v.rbox(0, 230, SIZE, SIZE), v.vgrad(230, SIZE, (90, 160, 220), (50, 110, 190)))
    white, wing = (250, 250, 245), (215, 215, 210)
    cv.fill(v.ellipse(170, 215, 95, 55), white)
    cv.fill(v.polygon([(255, 190), (300, 165), (285, 215)], 4), white)
    cv.fill(v.ellipse(185, 205, 55, 28), wing)
    cv.fill(v.segment(110, 185, 105, 120, 22), white)
    cv.fill(v.circle(105, 105, 40), (35, 120, 60))
    cv.fill(v.rbox(78, 138, 132, 148, 4), white)
    cv.fill(v.polygon([(70, 100), (30, 112), (32, 124), (72, 120)], 4), (250, 160, 40))
    eye(cv, 98, 95, 6)
    cv.fill(v.rbox(0, 255, SIZE, 262), (150, 200, 240, 0.6))


def fox(cv):
    orange, white, dark = (230, 110, 35), (250, 245, 235), (50, 35, 30)
    cv.fill(v.ellipse(255, 170, 55, 28), orange)
    cv.fill(v.ellipse(298, 165, 18, 16), white)
    for x0, x1 in ((120, 118), (145, 148), (195, 198), (218, 224)):
        cv.fill(v.segment(x0, 205, x1, 268, 7), dark)
    cv.fill(v.ellipse(170, 190, 70, 38), orange)
    cv.fill(v.ellipse(160, 208, 42, 14), white)
    cv.fill(v.polygon([(60, 120), (150, 110), (140, 175), (95, 185)], 8), orange)
    cv.fill(v.polygon([(70, 115), (80, 60), (108, 108)], 3), orange)
    cv.fill(v.polygon([(115, 108), (135, 55), (150, 110)], 3), orange)
    cv.fill(v.polygon([(80, 108), (85, 78), (100, 106)], 2), dark)
    cv.fill(v.polygon([(122, 106), (134, 75), (143, 108)], 2), dark)
    cv.fill(v.polygon([(45, 150), (95, 140), (110, 175), (70, 175)], 6), white)
    cv.fill(v.circle(42, 150, 7), dark)
    eye(cv, 90, 132)
    eye(cv, 125, 130)


def squirrel(cv):
    fur, light, dark = (175, 95, 50), (240, 205, 160), (90, 50, 30)
    cv.fill(v.ellipse(235, 150, 50, 85), fur)
    cv.fill(v.ellipse(255, 85, 32, 30), fur)
    cv.fill(v.ellipse(240, 160, 28, 55), v.shade(fur, 0.2))
    cv.fill(v.ellipse(160, 215, 55, 50), fur)
    cv.fill(v.ellipse(150, 225, 30, 35), light)
    cv.fill(v.ellipse(190, 262, 30, 12), fur)
    cv.fill(v.ellipse(115, 265, 22, 9), dark)
    cv.fill(v.circle(135, 140, 38), fur)
    cv.fill(v.polygon([(118, 110), (126, 78), (142, 108)], 3), fur)
    cv.fill(v.ellipse(112, 152, 20, 16), light)
    cv.fill(v.circle(96, 148, 5), dark)
    eye(cv, 128, 132)
    cv.fill(v.ellipse(112, 195, 16, 18), (150, 100, 50))
    cv.fill(v.ellipse(112, 180, 17, 8), (110, 75, 40))
    cv.fill(v.segment(112, 172, 114, 165, 2), (90, 60, 30))
    cv.fill(v.ellipse(125, 198, 10, 8), fur)


DRAW = {"deer": deer, "duck": duck, "fox": fox, "squirrel": squirrel}


def picture(animal):
    cv = v.Canvas(SIZE, SIZE)
    meadow(cv)
    DRAW[animal](cv)
    return cv.rgba_bytes()


def crop(rgba, box):
    x0, y0, x1, y1 = box
    out = bytearray()
    for y in range(y0, y1):
        out += rgba[(y * SIZE + x0) * 4:(y * SIZE + x1) * 4]
    return x1 - x0, y1 - y0, bytes(out)


def board(rgba, cut):
    px = bytearray(rgba)
    for i in range(0, len(px), 4):
        for c in range(3):
            px[i + c] = int(px[i + c] * 0.35 + 235 * 0.65)
    for x0, y0, x1, y1 in cut:
        for x in range(x0, x1):
            for y in (y0, y0 + 1, y1 - 2, y1 - 1):
                px[(y * SIZE + x) * 4:(y * SIZE + x) * 4 + 3] = bytes((90, 90, 110))
        for y in range(y0, y1):
            for x in (x0, x0 + 1, x1 - 2, x1 - 1):
                px[(y * SIZE + x) * 4:(y * SIZE + x) * 4 + 3] = bytes((90, 90, 110))
    return bytes(px)


def banner():
    cv = v.Canvas(387, 116)
    ribbon = v.polygon([(0, 20), (40, 20), (40, 96), (0, 96), (18, 58)])
    cv.fill(ribbon, (190, 60, 40))
    cv.fill(v.polygon([(387, 20), (347, 20), (347, 96), (387, 96), (369, 58)]), (190, 60, 40))
    cv.fill(v.rbox(30, 8, 357, 108, 16), v.vgrad(8, 108, (245, 95, 60), (200, 55, 40)))
    cv.fill(v.outline(v.rbox(38, 16, 349, 100, 12), 2), (255, 220, 150))
    for x in (24, 363):
        cv.fill(v.polygon(v.regular_star(x, 58, 9, 4)), (255, 215, 80))
    return cv


def generate(out_dir, log=print):
    os.makedirs(out_dir, exist_ok=True)
    for name in sorted(os.listdir(out_dir)):
        if name.endswith(".png"):
            os.remove(os.path.join(out_dir, name))
    total = 0
    count = 0
    for animal in ANIMALS:
        rgba = picture(animal)
        total += write_png(os.path.join(out_dir, animal + ".png"), SIZE, SIZE, rgba, alpha=True)
        count += 1
        for b, cut in sorted(CUTS.items()):
            total += write_png(os.path.join(out_dir, "%s_board%d.png" % (animal, b)),
                               SIZE, SIZE, board(rgba, cut), alpha=True)
            count += 1
            for k, box in enumerate(cut, 1):
                w, h, piece = crop(rgba, box)
                total += write_png(os.path.join(out_dir, "%s_%d_%d.png" % (animal, b, k)),
                                   w, h, piece, alpha=True)
                count += 1
    cv = banner()
    total += write_png(os.path.join(out_dir, "name_banner.png"), cv.w, cv.h, cv.rgba_bytes(),
                       alpha=True)
    log("puzzle: %d pictures, %d bytes" % (count + 1, total))
    return total
