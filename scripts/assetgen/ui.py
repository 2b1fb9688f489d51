"""Interface pictures: panels, buttons, switches, driving controls, icons
and language flags. All drawn with the anti-aliased shapes of `vector`."""

import math
import os

from . import font
from . import vector as v
from .png import write_png

WHITE = (255, 255, 255)
INK = (32, 28, 44)
GREEN = (70, 184, 62)
BLUE = (46, 130, 222)
ORANGE = (255, 150, 28)
RED = (228, 58, 52)
GRAY = (128, 134, 146)
DARK = (58, 62, 76)
YELLOW = (255, 198, 24)
SLASH = (236, 44, 44)


# -- building blocks ------------------------------------------------------------
def drop_shadow(cv, shape, dy=4, alpha=0.35, soft=5.0):
    cv.fill(v.translate(shape, 0, dy), (0, 0, 0, alpha), soft=soft)


def glossy(cv, body, color, top, bottom):
    """Fills `body` (already outlined) with a vertical gradient and puts a
    soft highlight on its upper part."""
    cv.fill(body, v.vgrad(top, bottom, v.shade(color, 0.28), v.shade(color, -0.12)))
    x0, y0, x1, y1 = body.bbox
    w = x1 - x0
    h = y1 - y0
    gloss = v.rbox(x0 + w * 0.08, y0 + h * 0.06, x1 - w * 0.08, y0 + h * 0.46, min(w, h) * 0.22)
    cv.fill(gloss, v.vgrad(y0, y0 + h * 0.46, (255, 255, 255, 0.38), (255, 255, 255, 0.06)), clip=body)


def icon(cv, shapes, color=WHITE, shadow=True, soft=1.0):
    shape = v.union(*shapes) if isinstance(shapes, (list, tuple)) else shapes
    if shadow:
        cv.fill(v.translate(shape, 0, 3), (0, 0, 0, 0.28), soft=2.0)
    cv.fill(shape, color, soft=soft)


def round_button(size, color, draw_icon=None):
    cv = v.Canvas(size, size)
    c = size / 2.0
    r = size / 2.0 - 6
    drop_shadow(cv, v.circle(c, c, r))
    cv.fill(v.circle(c, c - 1, r), v.shade(color, -0.55))
    body = v.circle(c, c - 2, r - 4)
    glossy(cv, body, color, c - r, c + r)
    if draw_icon:
        draw_icon(cv, c, c - 2, r - 4)
    return cv


def rect_button(w, h, color, draw_icon=None, radius=None):
    cv = v.Canvas(w, h)
    rad = radius if radius is not None else (h - 12) * 0.36
    outer = v.rbox(6, 4, w - 6, h - 8, rad)
    drop_shadow(cv, outer)
    cv.fill(outer, v.shade(color, -0.55))
    body = v.rbox(10, 7, w - 10, h - 12, max(1.0, rad - 4))
    glossy(cv, body, color, 7, h - 12)
    if draw_icon:
        draw_icon(cv, w / 2.0, (h - 4) / 2.0, (h - 20) / 2.0)
    return cv


# -- icon shapes (centre cx, cy; s = half of the space available) -------------------
def play_shape(cx, cy, s):
    return v.polygon([(cx - 0.3 * s, cy - 0.46 * s), (cx + 0.5 * s, cy), (cx - 0.3 * s, cy + 0.46 * s)], 0.07 * s)


def gear_shape(cx, cy, s):
    parts = [v.circle(cx, cy, 0.5 * s)]
    for k in range(8):
        tooth = v.rbox(cx - 0.12 * s, cy - 0.72 * s, cx + 0.12 * s, cy - 0.3 * s, 0.04 * s)
        parts.append(v.rotate(tooth, k * math.pi / 4, cx, cy))
    return v.subtract(v.union(*parts), v.circle(cx, cy, 0.2 * s))


def pause_shape(cx, cy, s):
    return v.union(v.rbox(cx - 0.38 * s, cy - 0.45 * s, cx - 0.1 * s, cy + 0.45 * s, 0.06 * s),
                   v.rbox(cx + 0.1 * s, cy - 0.45 * s, cx + 0.38 * s, cy + 0.45 * s, 0.06 * s))


def home_shape(cx, cy, s):
    roof = v.polygon([(cx, cy - 0.58 * s), (cx + 0.6 * s, cy - 0.02 * s), (cx - 0.6 * s, cy - 0.02 * s)], 0.05 * s)
    body = v.rbox(cx - 0.4 * s, cy - 0.12 * s, cx + 0.4 * s, cy + 0.5 * s, 0.05 * s)
    door = v.rbox(cx - 0.12 * s, cy + 0.12 * s, cx + 0.12 * s, cy + 0.6 * s, 0.04 * s)
    chimney = v.rbox(cx + 0.22 * s, cy - 0.5 * s, cx + 0.38 * s, cy - 0.15 * s, 0.02 * s)
    return v.subtract(v.union(roof, body, chimney), door)


def retry_shape(cx, cy, s):
    r = 0.36 * s
    ring = v.outline(v.circle(cx, cy, r), 0.15 * s)
    # open the ring between the top and the right; the arrow head sits on
    # the top end and points clockwise into the gap
    gap = v.polygon([(cx, cy), (cx + 0.05 * s, cy - 0.9 * s), (cx + 0.9 * s, cy - 0.9 * s),
                     (cx + 0.9 * s, cy - 0.1 * s)])
    arc = v.subtract(ring, gap)
    head = v.polygon([(cx - 0.02 * s, cy - r - 0.25 * s), (cx + 0.28 * s, cy - r),
                      (cx - 0.02 * s, cy - r + 0.25 * s)], 0.03 * s)
    return v.union(arc, head)


def close_shape(cx, cy, s):
    k = 0.36 * s
    return v.union(v.segment(cx - k, cy - k, cx + k, cy + k, 0.1 * s),
                   v.segment(cx - k, cy + k, cx + k, cy - k, 0.1 * s))


def arrow_shape(cx, cy, s, direction=1):
    d = direction
    pts = [(cx - 0.5 * s * d, cy - 0.17 * s), (cx + 0.02 * s * d, cy - 0.17 * s),
           (cx + 0.02 * s * d, cy - 0.46 * s), (cx + 0.55 * s * d, cy),
           (cx + 0.02 * s * d, cy + 0.46 * s), (cx + 0.02 * s * d, cy + 0.17 * s),
           (cx - 0.5 * s * d, cy + 0.17 * s)]
    if d < 0:
        pts.reverse()
    return v.polygon(pts, 0.05 * s)


def chevron_shape(cx, cy, s, direction=1):
    d = direction
    return v.union(v.segment(cx - 0.16 * s * d, cy - 0.42 * s, cx + 0.2 * s * d, cy, 0.13 * s),
                   v.segment(cx + 0.2 * s * d, cy, cx - 0.16 * s * d, cy + 0.42 * s, 0.13 * s))


def speaker_shape(cx, cy, s):
    x = cx - 0.25 * s
    pts = [(x - 0.35 * s, cy - 0.17 * s), (x - 0.08 * s, cy - 0.17 * s), (x + 0.25 * s, cy - 0.45 * s),
           (x + 0.25 * s, cy + 0.45 * s), (x - 0.08 * s, cy + 0.17 * s), (x - 0.35 * s, cy + 0.17 * s)]
    return v.polygon(pts, 0.05 * s)


def sound_waves(cx, cy, s):
    ox = cx - 0.05 * s
    wedge = v.polygon([(ox - 0.05 * s, cy), (ox + 0.9 * s, cy - 0.75 * s), (ox + 0.9 * s, cy + 0.75 * s)])
    waves = []
    for r in (0.28 * s, 0.52 * s):
        waves.append(v.intersect(v.outline(v.circle(ox, cy, r), 0.1 * s), wedge))
    return waves


def note_shape(cx, cy, s):
    h1 = v.rotate(v.ellipse(cx - 0.3 * s, cy + 0.34 * s, 0.17 * s, 0.12 * s), -0.35, cx - 0.3 * s, cy + 0.34 * s)
    h2 = v.rotate(v.ellipse(cx + 0.32 * s, cy + 0.24 * s, 0.17 * s, 0.12 * s), -0.35, cx + 0.32 * s, cy + 0.24 * s)
    st1 = v.rbox(cx - 0.2 * s, cy - 0.38 * s, cx - 0.12 * s, cy + 0.34 * s)
    st2 = v.rbox(cx + 0.42 * s, cy - 0.5 * s, cx + 0.5 * s, cy + 0.24 * s)
    beam = v.polygon([(cx - 0.2 * s, cy - 0.3 * s), (cx + 0.5 * s, cy - 0.52 * s),
                      (cx + 0.5 * s, cy - 0.34 * s), (cx - 0.2 * s, cy - 0.12 * s)])
    return v.union(h1, h2, st1, st2, beam)


def slash_over(cv, cx, cy, s, gap_color):
    a = (cx - 0.55 * s, cy - 0.55 * s)
    b = (cx + 0.55 * s, cy + 0.55 * s)
    cv.fill(v.segment(a[0], a[1], b[0], b[1], 0.16 * s), gap_color)
    cv.fill(v.segment(a[0], a[1], b[0], b[1], 0.09 * s), SLASH)


def check_shapes(cx, cy, s, w):
    return [v.segment(cx - 0.45 * s, cy + 0.02 * s, cx - 0.12 * s, cy + 0.36 * s, w),
            v.segment(cx - 0.12 * s, cy + 0.36 * s, cx + 0.5 * s, cy - 0.4 * s, w)]


def camera_shape(cx, cy, s):
    body = v.rbox(cx - 0.58 * s, cy - 0.3 * s, cx + 0.58 * s, cy + 0.42 * s, 0.12 * s)
    bump = v.rbox(cx - 0.24 * s, cy - 0.46 * s, cx + 0.24 * s, cy - 0.2 * s, 0.07 * s)
    lens_cut = v.circle(cx, cy + 0.06 * s, 0.27 * s)
    lens = v.circle(cx, cy + 0.06 * s, 0.16 * s)
    flash = v.circle(cx + 0.4 * s, cy - 0.14 * s, 0.06 * s)
    return v.union(v.subtract(v.union(body, bump), lens_cut, flash), lens)


def horn_shape(cx, cy, s):
    bell = v.polygon([(cx - 0.42 * s, cy - 0.1 * s), (cx + 0.08 * s, cy - 0.12 * s), (cx + 0.5 * s, cy - 0.44 * s),
                      (cx + 0.5 * s, cy + 0.44 * s), (cx + 0.08 * s, cy + 0.12 * s), (cx - 0.42 * s, cy + 0.1 * s)],
                     0.04 * s)
    mouth = v.rbox(cx - 0.62 * s, cy - 0.18 * s, cx - 0.42 * s, cy + 0.18 * s, 0.06 * s)
    return v.union(bell, mouth)


def lamp_shape(cx, cy, s):
    ox = cx + 0.2 * s
    dome = v.intersect(v.ellipse(ox, cy, 0.36 * s, 0.38 * s),
                       v.rbox(ox - 0.1 * s, cy - 0.5 * s, ox + 0.5 * s, cy + 0.5 * s))
    flat = v.rbox(ox - 0.12 * s, cy - 0.38 * s, ox + 0.02 * s, cy + 0.38 * s, 0.03 * s)
    beams = [v.segment(cx - 0.6 * s, cy + k * 0.25 * s + 0.08 * s, cx - 0.14 * s, cy + k * 0.25 * s, 0.06 * s)
             for k in (-1, 0, 1)]
    return [dome, flat] + beams


def letter_shape(ch, cx, cy, s):
    """Bold D or R for the gear buttons."""
    w = 0.2 * s                      # stroke width
    x0, x1 = cx - 0.36 * s, cx + 0.38 * s
    y0, y1 = cy - 0.5 * s, cy + 0.5 * s
    if ch == "D":
        outer = v.union(v.rbox(x0, y0, cx, y1), v.rbox(x0, y0, x1, y1, 0.42 * s))
        inner = v.union(v.rbox(x0 + w, y0 + w, cx, y1 - w), v.rbox(x0 + w, y0 + w, x1 - w, y1 - w, 0.42 * s - w))
        return v.subtract(outer, inner)
    ym = cy + 0.06 * s               # R: stem, bowl and leg
    outer = v.union(v.rbox(x0, y0, cx, ym), v.rbox(x0, y0, x1, ym, 0.28 * s))
    inner = v.union(v.rbox(x0 + w, y0 + w, cx, ym - w), v.rbox(x0 + w, y0 + w, x1 - w, ym - w, 0.28 * s - w))
    bowl = v.subtract(outer, inner)
    stem = v.rbox(x0, y0, x0 + w, y1)
    leg = v.segment(cx - 0.02 * s, ym - 0.04 * s, x1 - w / 2, y1 - w / 2, w / 2)
    return v.union(bowl, stem, leg)


def heart_shape(cx, cy, s):
    r = 0.3 * s
    left = v.circle(cx - 0.27 * s, cy - 0.16 * s, r)
    right = v.circle(cx + 0.27 * s, cy - 0.16 * s, r)
    tip = v.polygon([(cx - 0.55 * s, cy - 0.06 * s), (cx + 0.55 * s, cy - 0.06 * s), (cx, cy + 0.62 * s)], 0.04 * s)
    return v.smooth_union(v.union(left, right), tip, 0.12 * s)


def lock_shape(cx, cy, s):
    shackle = v.subtract(v.outline(v.rbox(cx - 0.32 * s, cy - 0.7 * s, cx + 0.32 * s, cy + 0.1 * s, 0.32 * s), 0.13 * s),
                         v.rbox(cx - 0.6 * s, cy - 0.1 * s, cx + 0.6 * s, cy + 0.6 * s))
    body = v.rbox(cx - 0.5 * s, cy - 0.14 * s, cx + 0.5 * s, cy + 0.6 * s, 0.1 * s)
    return shackle, body


# -- the pictures ---------------------------------------------------------------
def make_panel():
    w, h = 256, 192
    cv = v.Canvas(w, h)
    outer = v.rbox(6, 4, w - 6, h - 8, 28)
    drop_shadow(cv, outer, dy=4, alpha=0.4, soft=6)
    cv.fill(outer, (20, 32, 66))
    inner = v.rbox(11, 9, w - 11, h - 13, 23)
    cv.fill(inner, v.vgrad(9, h - 13, (64, 108, 184), (34, 60, 124)))
    cv.fill(v.outline(v.rbox(16, 14, w - 16, h - 18, 18), 2), (255, 255, 255, 0.22))
    cv.fill(v.rbox(20, 16, w - 20, 60, 16), v.vgrad(16, 60, (255, 255, 255, 0.16), (255, 255, 255, 0.0)), clip=inner)
    return cv


def make_buttons():
    out = {}
    out["button_play"] = round_button(160, GREEN, lambda cv, x, y, s: icon(cv, play_shape(x + 0.06 * s, y, s * 1.05)))
    out["button_settings"] = round_button(128, BLUE, lambda cv, x, y, s: icon(cv, gear_shape(x, y, s * 1.05)))
    out["button_generic"] = rect_button(256, 96, ORANGE)
    out["button_generic_green"] = rect_button(256, 96, GREEN)
    out["button_generic_blue"] = rect_button(256, 96, BLUE)
    out["button_pause"] = round_button(128, BLUE, lambda cv, x, y, s: icon(cv, pause_shape(x, y, s)))
    out["button_resume"] = round_button(128, GREEN, lambda cv, x, y, s: icon(cv, play_shape(x + 0.06 * s, y, s)))
    out["button_home"] = round_button(128, ORANGE, lambda cv, x, y, s: icon(cv, home_shape(x, y, s)))
    out["button_retry"] = round_button(128, BLUE, lambda cv, x, y, s: icon(cv, retry_shape(x, y, s)))
    out["button_next"] = round_button(128, GREEN, lambda cv, x, y, s: icon(cv, arrow_shape(x, y, s, 1)))
    out["button_back"] = round_button(128, ORANGE, lambda cv, x, y, s: icon(cv, arrow_shape(x, y, s, -1)))
    out["button_close"] = round_button(96, RED, lambda cv, x, y, s: icon(cv, close_shape(x, y, s)))
    out["button_camera"] = round_button(128, BLUE, lambda cv, x, y, s: icon(cv, camera_shape(x, y, s)))
    out["button_horn"] = round_button(128, ORANGE, lambda cv, x, y, s: icon(cv, horn_shape(x, y, s)))
    out["arrow_left"] = round_button(128, BLUE, lambda cv, x, y, s: icon(cv, chevron_shape(x - 0.04 * s, y, s * 1.1, -1)))
    out["arrow_right"] = round_button(128, BLUE, lambda cv, x, y, s: icon(cv, chevron_shape(x + 0.04 * s, y, s * 1.1, 1)))
    out["level_button"] = rect_button(128, 128, ORANGE, radius=26)
    return out


def make_switches():
    out = {}

    def speaker_on(cv, x, y, s):
        icon(cv, [speaker_shape(x, y, s)] + sound_waves(x, y, s))

    def speaker_off(cv, x, y, s):
        icon(cv, speaker_shape(x, y, s))
        slash_over(cv, x, y, s, WHITE)

    def note_on(cv, x, y, s):
        icon(cv, note_shape(x, y, s))

    def note_off(cv, x, y, s):
        icon(cv, note_shape(x, y, s))
        slash_over(cv, x, y, s, WHITE)

    out["switch_sound_on"] = round_button(128, GREEN, speaker_on)
    out["switch_sound_off"] = round_button(128, GRAY, speaker_off)
    out["switch_music_on"] = round_button(128, GREEN, note_on)
    out["switch_music_off"] = round_button(128, GRAY, note_off)
    return out


def make_marks():
    out = {}
    cv = v.Canvas(128, 128)
    c, s = 64.0, 58.0
    shadow = v.union(*check_shapes(c, c + 4, s, 0.17 * s))
    cv.fill(shadow, (0, 0, 0, 0.3), soft=4)
    cv.fill(v.union(*check_shapes(c, c, s, 0.2 * s)), INK)
    cv.fill(v.union(*check_shapes(c, c, s, 0.16 * s)), WHITE)
    cv.fill(v.union(*check_shapes(c, c, s, 0.1 * s)), v.vgrad(20, 108, (120, 226, 96), (44, 150, 48)))
    out["check"] = cv

    cv = v.Canvas(128, 128)
    box = v.rbox(12, 10, 116, 114, 20)
    drop_shadow(cv, box, dy=3, alpha=0.3)
    cv.fill(box, INK)
    cv.fill(v.rbox(17, 15, 111, 109, 15), v.vgrad(15, 109, (255, 255, 255), (214, 220, 232)))
    out["check_box"] = cv
    return out


def make_steering_wheel():
    n = 256
    cv = v.Canvas(n, n)
    c = n / 2.0
    rim = v.outline(v.circle(c, c, 104), 26)
    drop_shadow(cv, rim, dy=5, alpha=0.35, soft=6)
    spokes = v.union(
        v.segment(c, c, c - 100, c + 8, 13),
        v.segment(c, c, c + 100, c + 8, 13),
        v.segment(c, c, c, c + 100, 15),
    )
    hub = v.circle(c, c + 4, 36)
    frame = v.union(rim, spokes, hub)
    cv.fill(v.grow(frame, 4), (18, 18, 24))
    cv.fill(spokes, v.vgrad(c - 20, c + 100, (120, 124, 134), (70, 72, 82)))
    cv.fill(rim, v.vgrad(c - 117, c + 117, (96, 98, 110), (34, 34, 42)))
    # grip ridges on the rim
    for k in range(36):
        a = k * math.pi / 18
        seg = v.segment(c + math.cos(a) * 95, c + math.sin(a) * 95, c + math.cos(a) * 113, c + math.sin(a) * 113, 1.6)
        cv.fill(seg, (20, 20, 26, 0.35))
    top_hi = v.intersect(v.outline(v.circle(c, c, 108), 6), v.rbox(0, 0, n, c - 30))
    cv.fill(top_hi, (255, 255, 255, 0.28), soft=2)
    cv.fill(hub, v.radial(c - 10, c - 8, 44, (150, 154, 166), (60, 62, 72)))
    cv.fill(v.outline(v.circle(c, c + 4, 36), 3), (20, 20, 26))
    badge = v.circle(c, c + 4, 17)
    cv.fill(badge, v.vgrad(c - 13, c + 21, (255, 222, 90), (236, 150, 10)))
    cv.fill(v.polygon(v.regular_star(c, c + 5, 11, 4.6)), (255, 250, 226))
    return cv


def make_pedal(kind):
    if kind == "accelerator":
        w, h, accent = 112, 192, GREEN
        pad = v.rbox(14, 10, w - 14, h - 14, 18)
    else:
        w, h, accent = 160, 144, RED
        pad = v.rbox(12, 12, w - 12, h - 14, 22)
    cv = v.Canvas(w, h)
    drop_shadow(cv, pad, dy=5, alpha=0.4, soft=6)
    cv.fill(v.grow(pad, 3), (20, 20, 26))
    cv.fill(pad, v.vgrad(pad.bbox[1], pad.bbox[3], (176, 180, 190), (96, 100, 112)))
    x0, y0, x1, y1 = pad.bbox
    rubber = v.rbox(x0 + 8, y0 + 8, x1 - 8, y1 - 8, 12)
    cv.fill(rubber, v.vgrad(y0, y1, (58, 60, 70), (30, 30, 38)))
    step = 16
    y = y0 + 18
    while y < y1 - 14:
        cv.fill(v.segment(x0 + 18, y, x1 - 18, y, 3.0), (14, 14, 18))
        cv.fill(v.segment(x0 + 18, y + 3.5, x1 - 18, y + 3.5, 1.2), (110, 112, 124, 0.5))
        y += step
    cv.fill(v.outline(rubber, 3), accent)
    cv.fill(v.rbox(x0 + 4, y0 + 3, x1 - 4, y0 + 12, 5), (255, 255, 255, 0.25), clip=pad)
    return cv


def make_heart(filled):
    cv = v.Canvas(128, 128)
    c, s = 64.0, 64.0
    h = heart_shape(c, c, s * 0.95)
    drop_shadow(cv, h, dy=4, alpha=0.32)
    cv.fill(v.grow(h, 5), INK)
    if filled:
        cv.fill(h, v.vgrad(20, 110, (255, 104, 98), (196, 26, 36)))
        cv.fill(v.rotate(v.ellipse(c - 26, c - 22, 12, 7), -0.7, c - 26, c - 22), (255, 255, 255, 0.75))
    else:
        cv.fill(h, v.vgrad(20, 110, (136, 140, 152), (76, 78, 90)))
        cv.fill(v.rotate(v.ellipse(c - 26, c - 22, 12, 7), -0.7, c - 26, c - 22), (255, 255, 255, 0.35))
    return cv


def make_progress():
    w, h = 256, 40
    bg = v.Canvas(w, h)
    outer = v.rbox(2, 2, w - 2, h - 2, 18)
    bg.fill(outer, (18, 20, 34, 0.92))
    bg.fill(v.rbox(5, 5, w - 5, h - 5, 15), v.vgrad(5, h - 5, (40, 44, 64), (66, 72, 96)))
    bg.fill(v.rbox(5, 5, w - 5, 12, 6), (0, 0, 0, 0.25), soft=3, clip=v.rbox(5, 5, w - 5, h - 5, 15))
    fill = v.Canvas(w, h)
    bar = v.rbox(6, 6, w - 6, h - 6, 14)
    fill.fill(bar, v.vgrad(6, h - 6, (150, 236, 84), (54, 160, 44)))
    fill.fill(v.rbox(12, 9, w - 12, 17, 4), (255, 255, 255, 0.4), clip=bar)
    return {"progress_bg": bg, "progress_fill": fill}


def make_coin():
    cv = v.Canvas(128, 128)
    c = 64.0
    disc = v.circle(c, c, 56)
    drop_shadow(cv, disc, dy=4, alpha=0.32)
    cv.fill(disc, (150, 92, 8))
    cv.fill(v.circle(c, c - 1, 52), v.vgrad(12, 116, (255, 226, 92), (224, 148, 16)))
    cv.fill(v.outline(v.circle(c, c - 1, 40), 4), (196, 120, 10))
    star = v.polygon(v.regular_star(c, c + 1, 27, 11.5), 1.5)
    cv.fill(v.translate(star, 0, 2), (186, 112, 8))
    cv.fill(star, v.vgrad(34, 94, (255, 246, 180), (255, 204, 56)))
    shine = v.rotate(v.ellipse(c - 24, c - 26, 13, 6), -0.75, c - 24, c - 26)
    cv.fill(shine, (255, 255, 255, 0.6), soft=2)
    return cv


def make_star(filled):
    cv = v.Canvas(128, 128)
    c = 64.0
    star = v.polygon(v.regular_star(c, c + 5, 54, 24), 4)
    drop_shadow(cv, star, dy=4, alpha=0.3)
    cv.fill(v.grow(star, 4), INK)
    if filled:
        cv.fill(star, v.vgrad(8, 116, (255, 236, 96), (248, 150, 10)))
        inner = v.polygon(v.regular_star(c, c + 5, 38, 17), 3)
        cv.fill(inner, (255, 255, 255, 0.22))
        cv.fill(v.rotate(v.ellipse(c - 14, c - 10, 9, 5), -0.9, c - 14, c - 10), (255, 255, 255, 0.7))
    else:
        cv.fill(star, v.vgrad(8, 116, (132, 136, 150), (84, 86, 100)))
        cv.fill(v.grow(star, -8), (64, 66, 80))
    return cv


def make_lock():
    cv = v.Canvas(128, 128)
    c = 64.0
    shackle, body = lock_shape(c, c + 8, 60)
    both = v.union(shackle, body)
    drop_shadow(cv, both, dy=4, alpha=0.32)
    cv.fill(v.grow(both, 4), INK)
    cv.fill(shackle, v.vgrad(20, 80, (220, 224, 234), (140, 146, 160)))
    cv.fill(body, v.vgrad(60, 120, (255, 210, 60), (220, 140, 10)))
    hole = v.union(v.circle(c, c + 26, 7), v.polygon([(c - 4, c + 28), (c + 4, c + 28), (c + 6, c + 44), (c - 6, c + 44)], 1))
    cv.fill(hole, INK)
    cv.fill(v.rbox(c - 26, c + 3, c + 26, c + 12, 4), (255, 255, 255, 0.3), clip=body)
    return cv


def make_level_locked():
    # The level button in grey with a small lock in its lower right corner; the level's
    # number stays readable in the middle.
    cv = rect_button(128, 128, (128, 134, 148), radius=26)
    shackle, body = lock_shape(94, 88, 24)
    both = v.union(shackle, body)
    cv.fill(v.grow(both, 3), INK)
    cv.fill(shackle, v.vgrad(60, 90, (220, 224, 234), (140, 146, 160)))
    cv.fill(body, v.vgrad(84, 104, (255, 210, 60), (220, 140, 10)))
    return cv


def make_driving_icons():
    out = {}

    def colored(shape_fn, color):
        return lambda cv, x, y, s: icon(cv, shape_fn(x, y, s), color=color)

    lit = (132, 255, 96)
    unlit = (150, 156, 170)
    for side, d in (("left", -1), ("right", 1)):
        shape = (lambda dd: (lambda x, y, s: arrow_shape(x, y, s, dd)))(d)
        out["indicator_%s_on" % side] = round_button(128, DARK, colored(shape, lit))
        out["indicator_%s_off" % side] = round_button(128, DARK, colored(shape, unlit))
    out["headlight_on"] = round_button(128, DARK, lambda cv, x, y, s: icon(cv, lamp_shape(x, y, s), color=(120, 210, 255)))
    out["headlight_off"] = round_button(128, DARK, lambda cv, x, y, s: icon(cv, lamp_shape(x, y, s), color=unlit))
    for name, ch in (("drive", "D"), ("reverse", "R")):
        out["%s_green" % name] = round_button(128, GREEN, lambda cv, x, y, s, ch=ch: icon(cv, letter_shape(ch, x, y, s)))
        out["%s_red" % name] = round_button(128, RED, lambda cv, x, y, s, ch=ch: icon(cv, letter_shape(ch, x, y, s)))
    # on-screen walking pad and its knob
    pad = v.Canvas(192, 192)
    pad.fill(v.circle(96, 96, 90), (20, 24, 40, 0.35))
    pad.fill(v.outline(v.circle(96, 96, 86), 6), (255, 255, 255, 0.55))
    for k in range(4):
        a = k * math.pi / 2
        tip = (96 + math.cos(a) * 72, 96 + math.sin(a) * 72)
        base = (96 + math.cos(a) * 56, 96 + math.sin(a) * 56)
        perp = (-math.sin(a) * 10, math.cos(a) * 10)
        pad.fill(v.polygon([tip, (base[0] + perp[0], base[1] + perp[1]), (base[0] - perp[0], base[1] - perp[1])], 1),
                 (255, 255, 255, 0.6))
    out["joystick_pad"] = pad
    knob = v.Canvas(96, 96)
    ball = v.circle(48, 46, 40)
    drop_shadow(knob, ball, dy=4, alpha=0.35)
    knob.fill(v.grow(ball, 3), INK)
    knob.fill(ball, v.radial(38, 32, 56, (250, 252, 255), (150, 158, 176)))
    out["joystick_knob"] = knob
    return out


def make_pointer():
    """A tall yellow arrow pointing down, for the tutorial pop-ups to point at a
    control (turned on screen to point elsewhere)."""
    cv = v.Canvas(160, 328)
    pts = [(56, 12), (104, 12), (104, 208), (148, 208), (80, 316), (12, 208), (56, 208)]
    arrow = v.polygon(pts, 6)
    drop_shadow(cv, arrow, dy=5, alpha=0.35)
    cv.fill(v.grow(arrow, 5), INK)
    cv.fill(arrow, v.vgrad(12, 316, v.shade(YELLOW, 0.3), v.shade(YELLOW, -0.15)))
    return cv


# -- flags -------------------------------------------------------------------
FLAG_W, FLAG_H = 128, 80


def flag(draw):
    cv = v.Canvas(FLAG_W, FLAG_H)
    field = v.rbox(3, 3, FLAG_W - 3, FLAG_H - 5, 7)
    drop_shadow(cv, field, dy=2, alpha=0.35, soft=3)
    x0, y0, x1, y1 = 3.0, 3.0, FLAG_W - 3.0, FLAG_H - 5.0
    draw(cv, field, x0, y0, x1, y1)
    cv.fill(v.rbox(x0, y0, x1, y0 + (y1 - y0) * 0.45, 7), v.vgrad(y0, y0 + (y1 - y0) * 0.45,
            (255, 255, 255, 0.22), (255, 255, 255, 0.0)), clip=field)
    cv.fill(v.outline(field, 2), (20, 20, 30, 0.55))
    return cv


def stripes_h(colors):
    def draw(cv, field, x0, y0, x1, y1):
        n = len(colors)
        hh = (y1 - y0) / n
        for i, col in enumerate(colors):
            cv.fill(v.rbox(x0 - 1, y0 + i * hh, x1 + 1, y0 + (i + 1) * hh + (0 if i == n - 1 else 0.5)), col, clip=field)
    return draw


def stripes_v(colors):
    def draw(cv, field, x0, y0, x1, y1):
        n = len(colors)
        ww = (x1 - x0) / n
        for i, col in enumerate(colors):
            cv.fill(v.rbox(x0 + i * ww, y0 - 1, x0 + (i + 1) * ww + (0 if i == n - 1 else 0.5), y1 + 1), col, clip=field)
    return draw


def nordic_cross(field_col, cross_col, inner_col=None, width=14.0, inner=0.0):
    def draw(cv, field, x0, y0, x1, y1):
        cv.fill(field, field_col)
        cx = x0 + (x1 - x0) * 0.36
        cy = (y0 + y1) / 2.0
        for col, wd in ((cross_col, width), (inner_col, inner)):
            if col is None or wd <= 0:
                continue
            cv.fill(v.rbox(cx - wd / 2, y0 - 1, cx + wd / 2, y1 + 1), col, clip=field)
            cv.fill(v.rbox(x0 - 1, cy - wd / 2, x1 + 1, cy + wd / 2), col, clip=field)
    return draw


def draw_english(cv, field, x0, y0, x1, y1):
    red, white, blue = (198, 30, 48), (250, 250, 250), (40, 52, 124)
    n = 13
    hh = (y1 - y0) / n
    cv.fill(field, white)
    for i in range(0, n, 2):
        cv.fill(v.rbox(x0 - 1, y0 + i * hh, x1 + 1, y0 + (i + 1) * hh), red, clip=field)
    cw, ch = (x1 - x0) * 0.42, hh * 7
    cv.fill(v.rbox(x0 - 1, y0 - 1, x0 + cw, y0 + ch), blue, clip=field)
    for row in range(4):
        for col in range(5):
            cv.fill(v.circle(x0 + cw * (col + 0.5) / 5, y0 + ch * (row + 0.5) / 4, 1.9), white)


def draw_arabic(cv, field, x0, y0, x1, y1):
    green, white = (0, 122, 64), (250, 250, 250)
    cv.fill(field, green)
    cy = (y0 + y1) / 2.0 - 4
    cv.fill(v.polygon(v.regular_star((x0 + x1) / 2.0, cy, 16, 6.8)), white)
    cv.fill(v.rbox(x0 + 22, y1 - 16, x1 - 22, y1 - 11, 2.5), white)


def draw_japanese(cv, field, x0, y0, x1, y1):
    cv.fill(field, (250, 250, 250))
    cv.fill(v.circle((x0 + x1) / 2.0, (y0 + y1) / 2.0, (y1 - y0) * 0.3), (200, 16, 46))


FLAGS = {
    "english": draw_english,
    "arabic": draw_arabic,
    "japanese": draw_japanese,
    "french": stripes_v([(0, 70, 160), (250, 250, 250), (236, 40, 52)]),
    "finnish": nordic_cross((250, 250, 250), (0, 54, 128), width=16),
    "german": stripes_h([(24, 24, 24), (220, 0, 0), (255, 204, 0)]),
    "italian": stripes_v([(0, 146, 70), (250, 250, 250), (206, 43, 55)]),
    "norwegian": nordic_cross((186, 12, 47), (250, 250, 250), (0, 40, 104), width=18, inner=9),
    "swedish": nordic_cross((0, 106, 167), (254, 204, 0), width=14),
    "dutch": stripes_h([(174, 28, 40), (250, 250, 250), (33, 70, 139)]),
}


def make_flags():
    return {"flag_" + name: flag(draw) for name, draw in FLAGS.items()}


def all_pictures():
    pics = {"panel": make_panel()}
    pics.update(make_buttons())
    pics.update(make_switches())
    pics.update(make_marks())
    pics["steering_wheel"] = make_steering_wheel()
    pics["pedal_accelerator"] = make_pedal("accelerator")
    pics["pedal_brake"] = make_pedal("brake")
    pics["heart"] = make_heart(True)
    pics["heart_empty"] = make_heart(False)
    pics.update(make_progress())
    dim = v.Canvas(1, 1)
    dim.px = [0.0, 0.0, 0.0, 1.0]
    pics["dimmer"] = dim
    pics.update(make_flags())
    pics["coin"] = make_coin()
    pics["star"] = make_star(True)
    pics["star_empty"] = make_star(False)
    pics["lock"] = make_lock()
    pics["level_locked"] = make_level_locked()
    pics.update(make_driving_icons())
    pics["pointer_arrow"] = make_pointer()
    return pics


def generate(out_dir, log=print):
    os.makedirs(out_dir, exist_ok=True)
    for name in sorted(os.listdir(out_dir)):
        if name.endswith(".png"):
            os.remove(os.path.join(out_dir, name))
    total = 0
    pics = all_pictures()
    for name in sorted(pics):
        cv = pics[name]
        total += write_png(os.path.join(out_dir, name + ".png"), cv.w, cv.h, cv.rgba_bytes(),
                           alpha=True, adaptive=True)
    log("ui: %d pictures, %d bytes" % (len(pics), total))
    return total
