"""Launch / loading screen animation: the Morning Route logo.

A yellow school bus drives in from the left along a country road at dawn
while the sun rises behind the hills; the title "MORNING ROUTE" then pops
in letter by letter and a glint sweeps across it. The camera follows the
bus, so the road, trees and clouds keep scrolling and every frame differs
from the one before it.

The frames are shown every 0.025 s (40 per second); the loading screens
leave when frame 200 is on screen, so the title is complete by then and the
remaining frames only add the glint and the scrolling background.
"""

import math
import os
import random

from . import font
from .png import write_png
from .raster import PixelCanvas, lerp, mix

W, H = 320, 200
FRAMES = 240
HORIZON = 128
ROAD_TOP = 146
ROAD_BOTTOM = 188
ROAD_SPEED = 5.0          # pixels per frame the near ground scrolls by

TITLE_LINES = (("MORNING", 12), ("ROUTE", 57))
TITLE_SCALE = 5
TITLE_FIRST = 96          # frame at which the first letter appears
TITLE_STEP = 7            # frames between two letters
TITLE_GROW = 14           # frames a letter takes to reach full size

BUS_ARRIVE = 96           # frame at which the bus has come to the centre
BUS_START_X = -150
BUS_REST_X = 96           # rear of the bus; its 128 px body is then centred


def clamp01(v):
    return 0.0 if v < 0 else 1.0 if v > 1 else v


def smoothstep(v):
    v = clamp01(v)
    return v * v * (3 - 2 * v)


def ease_out_cubic(v):
    v = clamp01(v)
    return 1 - (1 - v) ** 3


def ease_out_back(v):
    v = clamp01(v)
    c1 = 1.70158
    c3 = c1 + 1
    return 1 + c3 * (v - 1) ** 3 + c1 * (v - 1) ** 2


def bus_x(t):
    if t >= BUS_ARRIVE:
        return float(BUS_REST_X)
    return lerp(BUS_START_X, BUS_REST_X, ease_out_cubic(t / BUS_ARRIVE))


# Deterministic scenery -------------------------------------------------------
_rng = random.Random(20240611)
STARS = [(_rng.randrange(0, W), _rng.randrange(0, 90), _rng.randrange(0, 17)) for _ in range(46)]
CLOUDS = [  # x at frame 0, y, size
    (40, 30, 1.0), (150, 18, 0.8), (250, 40, 1.15), (360, 26, 0.9),
]
TREES = [(k * 58 + _rng.randrange(0, 24), _rng.randrange(7, 12), _rng.randrange(0, 3))
         for k in range(12)]
TREE_PERIOD = 12 * 58
TUFTS = [(k * 19 + _rng.randrange(0, 9), _rng.randrange(189, 198)) for k in range(20)]
TUFT_PERIOD = 20 * 19
KID_COLORS = [((241, 194, 150), (90, 56, 30)), ((198, 134, 90), (30, 24, 20)),
              ((255, 214, 170), (230, 170, 60)), ((141, 85, 52), (20, 16, 14)),
              ((224, 172, 130), (170, 60, 40))]


class Palette:
    """Colours of one frame; `light` goes from 0 (dawn) to 1 (morning)."""

    def __init__(self, light):
        self.light = light
        L = light
        self.sky_top = mix((22, 20, 66), (70, 150, 226), L)
        self.sky_mid = mix((118, 58, 120), (132, 196, 242), L)
        self.sky_low = mix((252, 128, 84), (255, 226, 160), L)
        self.mountain = mix((78, 52, 104), (118, 150, 196), L)
        self.mountain_hi = mix((96, 64, 120), (146, 176, 214), L)
        self.hill = mix((38, 62, 64), (74, 156, 84), L)
        self.hill_hi = mix((50, 78, 72), (104, 182, 96), L)
        self.tree = mix((24, 48, 44), (40, 118, 58), L)
        self.tree_hi = mix((36, 64, 54), (70, 150, 70), L)
        self.trunk = mix((50, 36, 34), (110, 74, 44), L)
        self.cloud = mix((236, 150, 156), (255, 255, 255), L)
        self.cloud_lo = mix((180, 104, 130), (214, 226, 240), L)
        self.curb = mix((110, 106, 118), (176, 176, 180), L)
        self.curb_lo = mix((70, 66, 80), (120, 120, 128), L)
        self.asphalt = mix((46, 46, 60), (74, 76, 86), L)
        self.paint = mix((200, 196, 190), (250, 250, 240), L)
        self.grass = mix((34, 70, 48), (88, 170, 70), L)
        self.grass_hi = mix((48, 90, 56), (120, 196, 86), L)
        dim = (1 - L) * 0.35
        self.dim = dim

    def shade(self, c):
        """Darkens an object colour a little in the dawn light."""
        return mix(c, (c[0] * 0.45 + 20, c[1] * 0.4 + 10, c[2] * 0.5 + 30), self.dim)


def sky_color(pal, y):
    if y < 70:
        return mix(pal.sky_top, pal.sky_mid, y / 70.0)
    return mix(pal.sky_mid, pal.sky_low, (y - 70) / float(ROAD_TOP - 70))


def draw_sky(cv, pal, t):
    for y in range(ROAD_TOP):
        cv.hline(0, W, y, sky_color(pal, y))
    fade = clamp01(1 - pal.light * 2.2)
    if fade > 0:
        for i, (x, y, phase) in enumerate(STARS):
            twinkle = ((t // 3) + phase) % 17
            base = sky_color(pal, y)
            bright = fade * (0.45 if twinkle < 2 else 1.0)
            cv.pixel(x, y, mix(base, (255, 255, 236), bright))
            if twinkle == 9 and i % 3 == 0:
                c = mix(base, (255, 255, 236), bright * 0.6)
                cv.pixel(x - 1, y, c)
                cv.pixel(x + 1, y, c)
                cv.pixel(x, y - 1, c)
                cv.pixel(x, y + 1, c)


def draw_sun(cv, pal, t):
    p = t / (FRAMES - 1)
    sx = 258
    sy = lerp(HORIZON + 26, 68, 1 - (1 - p) ** 1.6)
    glow = (255, 214, 120)
    # slowly turning rays
    ray_alpha = 0.05 + 0.07 * smoothstep(p * 1.5)
    base = t * 0.012
    for k in range(12):
        a = base + k * math.pi / 6
        spread = 0.07
        pts = [(sx, sy),
               (sx + math.cos(a - spread) * 170, sy + math.sin(a - spread) * 170),
               (sx + math.cos(a + spread) * 170, sy + math.sin(a + spread) * 170)]
        cv.blend_polygon(pts, glow, ray_alpha)
    for r, a in ((46, 0.10), (34, 0.15), (25, 0.22)):
        cv.blend_circle(sx, sy, r, glow, a)
    cv.circle(sx, sy, 17, (255, 206, 96))
    cv.circle(sx - 1, sy - 1, 14, (255, 232, 150))
    cv.circle(sx - 4, sy - 5, 5, (255, 246, 206))


def draw_cloud(cv, pal, x, y, s):
    parts = ((0, 4, 9), (11, -2, 11), (24, 2, 10), (35, 6, 7))
    for dx, dy, r in parts:
        cv.circle(x + dx * s, y + dy * s + 2, r * s, pal.cloud_lo)
    for dx, dy, r in parts:
        cv.circle(x + dx * s, y + dy * s, r * s, pal.cloud)
    cv.rect(x, y + 4 * s, x + 36 * s, y + 11 * s, pal.cloud)
    cv.rect(x - 2 * s, y + 10 * s, x + 40 * s, y + 12 * s, pal.cloud_lo)


def draw_clouds(cv, pal, t):
    span = W + 140
    for x0, y, s in CLOUDS:
        x = (x0 - t * 0.6) % span - 70
        draw_cloud(cv, pal, int(round(x)), y, s)


def draw_ridge(cv, off, height_fn, base, color, color_hi):
    buf = cv.buf
    c = bytes(color)
    chi = bytes(color_hi)
    for x in range(W):
        top = int(round(base - height_fn(x + off)))
        top = max(0, top)
        for y in range(top, ROAD_TOP):
            i = (y * W + x) * 3
            buf[i:i + 3] = chi if y < top + 2 else c


def mountain_height(wx):
    return 24 + 9 * math.sin(wx * 0.021) + 6 * math.sin(wx * 0.047 + 1.3) + 3 * math.sin(wx * 0.11 + 0.4)


def hill_height(wx):
    return 13 + 6 * math.sin(wx * 0.013 + 2.0) + 4 * math.sin(wx * 0.037) + 1.5 * math.sin(wx * 0.09)


def draw_trees(cv, pal, t):
    scroll = t * 2.0
    for wx, r, kind in TREES:
        x = (wx - scroll) % TREE_PERIOD - 30
        if x < -20 or x > W + 20:
            continue
        x = int(round(x))
        cv.rect(x - 1, ROAD_TOP - 14, x + 2, ROAD_TOP, pal.trunk)
        if kind == 2:   # pine
            for k in range(3):
                top = ROAD_TOP - 34 + k * 6
                cv.polygon([(x, top), (x - 7 - k * 2, top + 12), (x + 8 + k * 2, top + 12)], pal.tree)
            cv.polygon([(x, ROAD_TOP - 34), (x - 3, ROAD_TOP - 28), (x + 1, ROAD_TOP - 28)], pal.tree_hi)
        else:
            cy = ROAD_TOP - 14 - r
            cv.circle(x, cy, r, pal.tree)
            cv.circle(x - r * 0.3, cy - r * 0.35, r * 0.5, pal.tree_hi)


def draw_road(cv, pal, t):
    cv.rect(0, ROAD_TOP, W, ROAD_TOP + 3, pal.curb)
    cv.rect(0, ROAD_TOP + 3, W, ROAD_TOP + 4, pal.curb_lo)
    cv.rect(0, ROAD_TOP + 4, W, ROAD_BOTTOM, pal.asphalt)
    cv.rect(0, ROAD_TOP + 6, W, ROAD_TOP + 7, pal.paint)
    cv.rect(0, ROAD_BOTTOM - 3, W, ROAD_BOTTOM - 2, pal.paint)
    off = (t * ROAD_SPEED) % 40
    for k in range(-1, W // 40 + 2):
        x = int(round(k * 40 - off))
        cv.rect(x, 167, x + 20, 169, pal.paint)
    # roadside posts on the far verge
    off = (t * ROAD_SPEED) % 96
    for k in range(-1, W // 96 + 2):
        x = int(round(k * 96 - off + 30))
        cv.rect(x, ROAD_TOP - 10, x + 3, ROAD_TOP, mix(pal.paint, pal.curb, 0.2))
        cv.rect(x, ROAD_TOP - 10, x + 3, ROAD_TOP - 7, (232, 96, 40))
    cv.rect(0, ROAD_BOTTOM, W, H, pal.grass)
    cv.rect(0, ROAD_BOTTOM, W, ROAD_BOTTOM + 1, pal.grass_hi)
    scroll = t * 6.0
    for wx, y in TUFTS:
        x = int(round((wx - scroll) % TUFT_PERIOD - 20))
        cv.pixel(x, y, pal.grass_hi)
        cv.pixel(x + 1, y - 1, pal.grass_hi)
        cv.pixel(x + 2, y, pal.grass_hi)
        cv.pixel(x + 3, y - 2, pal.grass_hi)


def draw_exhaust(cv, t):
    for s in range(max(0, t - 30), t + 1):
        if s % 5:
            continue
        age = t - s
        x = bus_x(s) - 6 - age * 4.2 + (bus_x(t) - bus_x(s)) * 0.0
        y = 172 - age * 0.6
        r = 2 + age * 0.16
        cv.blend_circle(x, y, r, (206, 206, 212), 0.6 * (1 - age / 31.0))


def draw_wheel(cv, pal, cx, cy, angle):
    cv.circle(cx, cy, 9.5, pal.shade((30, 30, 32)))
    cv.circle(cx, cy, 6, pal.shade((176, 176, 182)))
    for k in range(3):
        a = angle + k * 2 * math.pi / 3
        for rr in (2.5, 3.5, 4.5):
            cv.pixel(int(round(cx + math.cos(a) * rr - 0.5)), int(round(cy + math.sin(a) * rr - 0.5)),
                     pal.shade((96, 96, 104)))
    cv.circle(cx, cy, 2, pal.shade((70, 70, 76)))
    # a tread mark on the tyre makes the turning easy to see
    tx = cx + math.cos(angle + 0.5) * 7.8
    ty = cy + math.sin(angle + 0.5) * 7.8
    cv.rect(int(round(tx - 1)), int(round(ty - 1)), int(round(tx + 1)), int(round(ty + 1)),
            pal.shade((64, 64, 68)))


def draw_bus(cv, pal, t):
    bx = int(round(bus_x(t)))
    dy = 1 if (t // 3) % 2 else 0          # engine shake
    sh = pal.shade
    yellow = sh((255, 194, 14))
    yellow_dk = sh((222, 150, 0))
    yellow_lt = sh((255, 224, 92))
    black = sh((34, 32, 36))
    glass = sh((158, 212, 236))
    glass_hi = sh((224, 244, 252))

    # shadow on the road
    cv.blend_rect(bx + 2, 182, bx + 130, 187, (0, 0, 0), 0.35)
    # headlight beam, strongest at dawn
    beam = 0.075 * (1 - pal.light * 0.85)
    for reach in (50, 90, 130):
        spread = reach * 0.2
        cv.blend_polygon([(bx + 128, 151 + dy), (bx + 128, 158 + dy),
                          (bx + 128 + reach, 158 + spread), (bx + 128 + reach, 151 - spread * 0.5)],
                         (255, 246, 190), beam)

    # roof rim, body and hood
    cv.round_rect(bx + 2, 125 + dy, bx + 104, 130 + dy, 2, yellow_dk)
    cv.round_rect(bx, 128 + dy, bx + 106, 177 + dy, 5, yellow)
    cv.rect(bx + 3, 128 + dy, bx + 103, 130 + dy, yellow_lt)
    cv.round_rect(bx + 100, 148 + dy, bx + 128, 177 + dy, 7, yellow, corners=(False, True, False, False))
    cv.rect(bx + 106, 148 + dy, bx + 121, 150 + dy, yellow_lt)
    # side windows with passengers
    for i in range(5):
        wx = bx + 6 + i * 14
        cv.rect(wx - 1, 151 + dy, wx + 12, 153 + dy, yellow_dk)
        cv.rect(wx, 134 + dy, wx + 11, 151 + dy, glass)
        if i in (1, 2, 4):
            skin, hair = KID_COLORS[(i * 3) % len(KID_COLORS)]
            hx = wx + 5 + (i % 2)
            cv.circle(hx + 0.5, 147 + dy, 3.5, sh(skin))
            cv.rect(hx - 3, 143 + dy, hx + 4, 145 + dy, sh(hair))
            cv.rect(hx - 4, 149 + dy, hx + 5, 151 + dy, sh((70, 110, 200) if i % 2 else (220, 70, 70)))
        cv.rect(wx + 1, 135 + dy, wx + 3, 141 + dy, glass_hi)
    # driver window
    cv.rect(bx + 91, 134 + dy, bx + 103, 151 + dy, glass)
    cv.rect(bx + 92, 135 + dy, bx + 94, 142 + dy, glass_hi)
    # black rub rails
    cv.rect(bx + 1, 155 + dy, bx + 127, 157 + dy, black)
    cv.rect(bx + 1, 167 + dy, bx + 127, 169 + dy, black)
    cv.text("SCHOOL BUS", bx + 10, 158 + dy, black)
    # folded stop-sign arm
    cv.circle(bx + 77, 162 + dy, 4.5, sh((250, 250, 250)))
    cv.circle(bx + 77, 162 + dy, 3.5, sh((214, 40, 40)))
    # door under the driver window
    cv.rect(bx + 82, 133 + dy, bx + 90, 175 + dy, black)
    cv.rect(bx + 83, 134 + dy, bx + 89, 151 + dy, glass)
    cv.rect(bx + 83, 153 + dy, bx + 89, 173 + dy, glass)
    cv.rect(bx + 84, 135 + dy, bx + 85, 142 + dy, glass_hi)
    # lights, bumpers, grille, mirror
    cv.rect(bx + 124, 151 + dy, bx + 128, 155 + dy, (255, 250, 210))
    cv.rect(bx + 125, 158 + dy, bx + 128, 166 + dy, sh((70, 70, 76)))
    cv.rect(bx, 138 + dy, bx + 3, 146 + dy, sh((230, 36, 36)))
    cv.rect(bx - 3, 171 + dy, bx + 5, 177 + dy, black)
    cv.rect(bx + 118, 171 + dy, bx + 132, 177 + dy, sh((54, 54, 60)))
    cv.rect(bx + 106, 138 + dy, bx + 108, 149 + dy, black)
    cv.rect(bx + 107, 136 + dy, bx + 111, 144 + dy, black)
    # roof warning lamps blink once the bus has stopped
    on = t >= BUS_ARRIVE and (t // 8) % 2 == 0
    cv.rect(bx + 3, 131 + dy, bx + 7, 134 + dy, (255, 90, 40) if on else sh((150, 60, 40)))
    cv.rect(bx + 97, 131 + dy, bx + 101, 134 + dy, (255, 90, 40) if on else sh((150, 60, 40)))
    # wheel arches, then the wheels
    for wcx in (bx + 24, bx + 112):
        for y in range(166 + dy, 177 + dy):
            ddy = y + 0.5 - (178)
            if abs(ddy) < 12:
                half = math.sqrt(144 - ddy * ddy)
                cv.hline(int(round(wcx - half)), int(round(wcx + half)), y, sh((60, 46, 30)))
    # distance covered so far decides how far the wheels have turned
    dist = t * ROAD_SPEED + (bus_x(t) - BUS_START_X)
    angle = dist / 9.5
    draw_wheel(cv, pal, bx + 24, 178, angle)
    draw_wheel(cv, pal, bx + 112, 178, angle + 1.0)


def title_cells():
    """(letter index, cell rect at full size, glyph row) for the title."""
    out = []
    k = 0
    s = TITLE_SCALE
    for text, top in TITLE_LINES:
        x0 = (W - font.text_width(text, s)) // 2
        for i, ch in enumerate(text):
            gx0 = x0 + i * (font.GLYPH_W + 1) * s
            cx = gx0 + font.GLYPH_W * s / 2.0
            cy = top + font.GLYPH_H * s / 2.0
            out.append((k, ch, cx, cy))
            k += 1
    return out


TITLE = title_cells()


def draw_title(cv, t):
    letters = []
    for k, ch, cx, cy in TITLE:
        u = (t - (TITLE_FIRST + k * TITLE_STEP)) / float(TITLE_GROW)
        if u <= 0:
            continue
        sc = ease_out_back(u)
        lift = (1 - ease_out_cubic(u)) * -14
        cs = TITLE_SCALE * sc
        rects = []
        for gx, gy in font.cells(ch):
            x0 = int(round(cx + (gx - 2.5) * cs))
            x1 = int(round(cx + (gx - 1.5) * cs))
            y0 = int(round(cy + lift + (gy - 3.5) * cs))
            y1 = int(round(cy + lift + (gy - 2.5) * cs))
            if x1 > x0 and y1 > y0:
                rects.append((x0, y0, x1, y1, gy))
        letters.append((min(1.0, sc), rects))
    # drop shadow and outline go under every letter first, so that letters
    # growing over their neighbours never cut into them
    for sc, rects in letters:
        o = int(round(2 * sc))
        sd = int(round(3 * sc))
        for x0, y0, x1, y1, _ in rects:
            cv.rect(x0 - o + sd, y0 - o + sd, x1 + o + sd, y1 + o + sd, (46, 18, 44))
    for sc, rects in letters:
        o = int(round(2 * sc))
        for x0, y0, x1, y1, _ in rects:
            cv.rect(x0 - o, y0 - o, x1 + o, y1 + o, (96, 36, 14))
    glint = None
    if t >= 186:
        glint = (t - 186) * 10 - 40
    for sc, rects in letters:
        for x0, y0, x1, y1, gy in rects:
            top = (255, 232, 84) if gy < 3 else (255, 184, 24) if gy < 6 else (240, 140, 10)
            cv.rect(x0, y0, x1, y1, top)
            if glint is not None:
                for y in range(y0, y1):
                    g0 = glint + 0.6 * (y - 12)
                    cv.hline(max(x0, int(g0)), min(x1, int(g0 + 12)), y, (255, 252, 226))


def render_frame(t):
    light = smoothstep(t / 210.0) * 0.92 + 0.08 * (t / (FRAMES - 1.0))
    pal = Palette(light)
    cv = PixelCanvas(W, H)
    draw_sky(cv, pal, t)
    draw_sun(cv, pal, t)
    draw_clouds(cv, pal, t)
    draw_ridge(cv, t * 0.35, mountain_height, HORIZON + 4, pal.mountain, pal.mountain_hi)
    draw_ridge(cv, t * 1.2, hill_height, ROAD_TOP, pal.hill, pal.hill_hi)
    draw_trees(cv, pal, t)
    draw_road(cv, pal, t)
    draw_exhaust(cv, t)
    draw_bus(cv, pal, t)
    draw_title(cv, t)
    return cv


def generate(out_dir, log=print):
    os.makedirs(out_dir, exist_ok=True)
    for name in sorted(os.listdir(out_dir)):
        if name.endswith(".png"):
            os.remove(os.path.join(out_dir, name))
    total = 0
    prev = None
    for t in range(FRAMES):
        cv = render_frame(t)
        data = cv.rgb_bytes()
        if prev is not None and data == prev:
            raise RuntimeError("splash frame %d equals the frame before it" % t)
        prev = data
        total += write_png(os.path.join(out_dir, "frame_%03d.png" % t), W, H, data)
    log("splash: %d frames, %d bytes" % (FRAMES, total))
    return total
