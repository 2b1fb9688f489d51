"""Anti-aliased vector drawing for the interface pictures.

Shapes are signed distance functions (negative inside, in pixels) with a
bounding box; the canvas turns the distance at each pixel centre into a
coverage value, so every edge is smooth. Colours are (r, g, b) or
(r, g, b, a) with components 0-255 and alpha 0-1, or a callable (x, y) that
returns one of those, for gradients. Pixels are stored premultiplied.
"""

import math


class Shape:
    __slots__ = ("d", "bbox")

    def __init__(self, d, bbox):
        self.d = d
        self.bbox = bbox   # x0, y0, x1, y1


# -- primitives ---------------------------------------------------------------
def circle(cx, cy, r):
    return Shape(lambda x, y: math.hypot(x - cx, y - cy) - r, (cx - r, cy - r, cx + r, cy + r))


def ellipse(cx, cy, rx, ry):
    k = min(rx, ry)

    def d(x, y):
        return (math.hypot((x - cx) / rx, (y - cy) / ry) - 1.0) * k
    return Shape(d, (cx - rx, cy - ry, cx + rx, cy + ry))


def rbox(x0, y0, x1, y1, r=0.0):
    cx, cy = (x0 + x1) / 2.0, (y0 + y1) / 2.0
    hx, hy = (x1 - x0) / 2.0 - r, (y1 - y0) / 2.0 - r

    def d(x, y):
        qx = abs(x - cx) - hx
        qy = abs(y - cy) - hy
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - r
    return Shape(d, (x0, y0, x1, y1))


def segment(ax, ay, bx, by, r):
    """Capsule: the segment a-b thickened by r on every side."""
    ex, ey = bx - ax, by - ay
    ee = ex * ex + ey * ey or 1e-9

    def d(x, y):
        wx, wy = x - ax, y - ay
        h = max(0.0, min(1.0, (wx * ex + wy * ey) / ee))
        return math.hypot(wx - ex * h, wy - ey * h) - r
    return Shape(d, (min(ax, bx) - r, min(ay, by) - r, max(ax, bx) + r, max(ay, by) + r))


def polygon(pts, r=0.0):
    """Exact distance to a simple polygon, optionally rounded by r."""
    pts = [(float(a), float(b)) for a, b in pts]
    n = len(pts)
    edges = []
    for i in range(n):
        vx, vy = pts[i]
        ux, uy = pts[i - 1]
        ex, ey = ux - vx, uy - vy
        edges.append((vx, vy, ex, ey, ex * ex + ey * ey or 1e-9, uy))

    def d(x, y):
        best = float("inf")
        s = 1.0
        for vx, vy, ex, ey, ee, uy in edges:
            wx, wy = x - vx, y - vy
            h = (wx * ex + wy * ey) / ee
            h = 0.0 if h < 0 else 1.0 if h > 1 else h
            bx, by = wx - ex * h, wy - ey * h
            dd = bx * bx + by * by
            if dd < best:
                best = dd
            c1 = y >= vy
            c2 = y < uy
            c3 = ex * wy > ey * wx
            if (c1 and c2 and c3) or (not c1 and not c2 and not c3):
                s = -s
        return s * math.sqrt(best) - r
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    return Shape(d, (min(xs) - r, min(ys) - r, max(xs) + r, max(ys) + r))


def regular_star(cx, cy, r_out, r_in, points=5, rot=-math.pi / 2):
    pts = []
    for k in range(points * 2):
        a = rot + k * math.pi / points
        rr = r_out if k % 2 == 0 else r_in
        pts.append((cx + math.cos(a) * rr, cy + math.sin(a) * rr))
    return pts


def half_plane(nx, ny, px, py, bbox):
    """Inside where (p - point) . n < 0; n need not be normalised."""
    ln = math.hypot(nx, ny)
    nx, ny = nx / ln, ny / ln
    return Shape(lambda x, y: (x - px) * nx + (y - py) * ny, bbox)


# -- operators ----------------------------------------------------------------
def _bb_union(a, b):
    return (min(a[0], b[0]), min(a[1], b[1]), max(a[2], b[2]), max(a[3], b[3]))


def _bb_inter(a, b):
    return (max(a[0], b[0]), max(a[1], b[1]), min(a[2], b[2]), min(a[3], b[3]))


def union(*shapes):
    ds = [s.d for s in shapes]
    bb = shapes[0].bbox
    for s in shapes[1:]:
        bb = _bb_union(bb, s.bbox)
    return Shape(lambda x, y: min(f(x, y) for f in ds), bb)


def smooth_union(a, b, k):
    da, db = a.d, b.d

    def d(x, y):
        p, q = da(x, y), db(x, y)
        h = max(k - abs(p - q), 0.0) / k
        return min(p, q) - h * h * k * 0.25
    return Shape(d, _bb_union(a.bbox, b.bbox))


def intersect(a, b):
    da, db = a.d, b.d
    return Shape(lambda x, y: max(da(x, y), db(x, y)), _bb_inter(a.bbox, b.bbox))


def subtract(a, *cutters):
    da = a.d
    dc = [c.d for c in cutters]
    return Shape(lambda x, y: max(da(x, y), max(-f(x, y) for f in dc)), a.bbox)


def grow(a, r):
    """Offsets the outline outwards by r (inwards for negative r)."""
    da = a.d
    x0, y0, x1, y1 = a.bbox
    return Shape(lambda x, y: da(x, y) - r, (x0 - r, y0 - r, x1 + r, y1 + r))


def outline(a, width):
    """A band of the given width centred on the outline of a."""
    da = a.d
    h = width / 2.0
    x0, y0, x1, y1 = a.bbox
    return Shape(lambda x, y: abs(da(x, y)) - h, (x0 - h, y0 - h, x1 + h, y1 + h))


def translate(a, dx, dy):
    da = a.d
    x0, y0, x1, y1 = a.bbox
    return Shape(lambda x, y: da(x - dx, y - dy), (x0 + dx, y0 + dy, x1 + dx, y1 + dy))


def rotate(a, angle, cx, cy):
    """Rotates a by `angle` radians (clockwise on screen) around (cx, cy)."""
    da = a.d
    c, s = math.cos(angle), math.sin(angle)
    x0, y0, x1, y1 = a.bbox
    corners = [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]
    rc = [(cx + (px - cx) * c - (py - cy) * s, cy + (px - cx) * s + (py - cy) * c) for px, py in corners]

    def d(x, y):
        dx, dy = x - cx, y - cy
        return da(cx + dx * c + dy * s, cy - dx * s + dy * c)
    return Shape(d, (min(p[0] for p in rc), min(p[1] for p in rc),
                     max(p[0] for p in rc), max(p[1] for p in rc)))


# -- colours ------------------------------------------------------------------
def vgrad(y0, y1, c0, c1):
    """Vertical gradient from c0 at y0 to c1 at y1."""
    span = float(y1 - y0) or 1.0

    def f(x, y):
        t = (y - y0) / span
        t = 0.0 if t < 0 else 1.0 if t > 1 else t
        return tuple(a + (b - a) * t for a, b in zip(_rgba(c0), _rgba(c1)))
    return f


def hgrad(x0, x1, c0, c1):
    span = float(x1 - x0) or 1.0

    def f(x, y):
        t = (x - x0) / span
        t = 0.0 if t < 0 else 1.0 if t > 1 else t
        return tuple(a + (b - a) * t for a, b in zip(_rgba(c0), _rgba(c1)))
    return f


def radial(cx, cy, r, c0, c1):
    def f(x, y):
        t = min(1.0, math.hypot(x - cx, y - cy) / r)
        return tuple(a + (b - a) * t for a, b in zip(_rgba(c0), _rgba(c1)))
    return f


def _rgba(c):
    if len(c) == 3:
        return (float(c[0]), float(c[1]), float(c[2]), 1.0)
    return (float(c[0]), float(c[1]), float(c[2]), float(c[3]))


def shade(c, k):
    """k > 0 lightens towards white, k < 0 darkens towards black."""
    r, g, b = c[:3]
    if k >= 0:
        out = (r + (255 - r) * k, g + (255 - g) * k, b + (255 - b) * k)
    else:
        out = (r * (1 + k), g * (1 + k), b * (1 + k))
    return tuple(int(round(v)) for v in out) + tuple(c[3:])


# -- canvas -------------------------------------------------------------------
class Canvas:
    def __init__(self, width, height):
        self.w = width
        self.h = height
        self.px = [0.0] * (width * height * 4)   # premultiplied r, g, b, a (0-1)

    def fill(self, shape, color, soft=1.0, opacity=1.0, clip=None):
        """Composites `shape` over the canvas. `soft` is the width in pixels
        of the edge ramp (1 = crisp anti-aliasing, larger = blurred, for
        shadows and glows); `clip` is an optional shape that limits it."""
        x0, y0, x1, y1 = shape.bbox
        pad = soft + 1
        ix0 = max(0, int(math.floor(x0 - pad)))
        iy0 = max(0, int(math.floor(y0 - pad)))
        ix1 = min(self.w, int(math.ceil(x1 + pad)))
        iy1 = min(self.h, int(math.ceil(y1 + pad)))
        d = shape.d
        cd = clip.d if clip is not None else None
        solid = None if callable(color) else _rgba(color)
        px = self.px
        inv = 1.0 / soft
        for y in range(iy0, iy1):
            py = y + 0.5
            base = y * self.w
            for x in range(ix0, ix1):
                qx = x + 0.5
                cov = 0.5 - d(qx, py) * inv
                if cov <= 0.0:
                    continue
                if cov > 1.0:
                    cov = 1.0
                if cd is not None:
                    cc = 0.5 - cd(qx, py)
                    if cc <= 0.0:
                        continue
                    if cc < 1.0:
                        cov *= cc
                r, g, b, a = solid if solid is not None else _rgba(color(qx, py))
                a *= cov * opacity
                if a <= 0.0:
                    continue
                i = (base + x) * 4
                k = 1.0 - a
                px[i] = r / 255.0 * a + px[i] * k
                px[i + 1] = g / 255.0 * a + px[i + 1] * k
                px[i + 2] = b / 255.0 * a + px[i + 2] * k
                px[i + 3] = a + px[i + 3] * k

    def rgba_bytes(self):
        out = bytearray(self.w * self.h * 4)
        px = self.px
        for i in range(0, len(px), 4):
            a = px[i + 3]
            if a <= 0.0:
                continue
            out[i] = min(255, int(px[i] / a * 255.0 + 0.5))
            out[i + 1] = min(255, int(px[i + 1] / a * 255.0 + 0.5))
            out[i + 2] = min(255, int(px[i + 2] / a * 255.0 + 0.5))
            out[i + 3] = min(255, int(a * 255.0 + 0.5))
        return bytes(out)
