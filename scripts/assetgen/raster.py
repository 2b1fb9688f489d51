"""Integer pixel canvas (opaque RGB) with span-based primitives.

Used for the pixel-art launch animation, where hundreds of frames have to be
drawn quickly: every primitive writes whole horizontal runs through slice
assignment, and everything is clipped to the canvas.
"""

import math


def lerp(a, b, t):
    return a + (b - a) * t


def mix(c0, c1, t):
    """Mixes two RGB colours; t = 0 gives c0, t = 1 gives c1."""
    t = 0.0 if t < 0 else 1.0 if t > 1 else t
    return (int(round(c0[0] + (c1[0] - c0[0]) * t)),
            int(round(c0[1] + (c1[1] - c0[1]) * t)),
            int(round(c0[2] + (c1[2] - c0[2]) * t)))


class PixelCanvas:
    def __init__(self, width, height, color=(0, 0, 0)):
        self.w = width
        self.h = height
        self.buf = bytearray(bytes(color) * (width * height))

    # -- runs -------------------------------------------------------------
    def hline(self, x0, x1, y, color):
        """Fills pixels x0 .. x1-1 of row y."""
        if y < 0 or y >= self.h:
            return
        x0 = max(0, int(x0))
        x1 = min(self.w, int(x1))
        if x1 <= x0:
            return
        i = (y * self.w + x0) * 3
        self.buf[i:i + (x1 - x0) * 3] = bytes(color) * (x1 - x0)

    def blend_hline(self, x0, x1, y, color, alpha):
        if y < 0 or y >= self.h or alpha <= 0:
            return
        x0 = max(0, int(x0))
        x1 = min(self.w, int(x1))
        if x1 <= x0:
            return
        a = min(1.0, alpha)
        r, g, b = color
        buf = self.buf
        i = (y * self.w + x0) * 3
        for _ in range(x1 - x0):
            buf[i] = int(buf[i] + (r - buf[i]) * a + 0.5)
            buf[i + 1] = int(buf[i + 1] + (g - buf[i + 1]) * a + 0.5)
            buf[i + 2] = int(buf[i + 2] + (b - buf[i + 2]) * a + 0.5)
            i += 3

    def pixel(self, x, y, color):
        if 0 <= x < self.w and 0 <= y < self.h:
            i = (y * self.w + x) * 3
            self.buf[i:i + 3] = bytes(color)

    def get(self, x, y):
        i = (y * self.w + x) * 3
        return tuple(self.buf[i:i + 3])

    # -- shapes -----------------------------------------------------------
    def rect(self, x0, y0, x1, y1, color):
        """Fills the half-open box [x0, x1) x [y0, y1)."""
        for y in range(max(0, int(y0)), min(self.h, int(y1))):
            self.hline(x0, x1, y, color)

    def blend_rect(self, x0, y0, x1, y1, color, alpha):
        for y in range(max(0, int(y0)), min(self.h, int(y1))):
            self.blend_hline(x0, x1, y, color, alpha)

    def round_rect(self, x0, y0, x1, y1, r, color, corners=(True, True, True, True)):
        """Box with circular corners of radius r (top-left, top-right,
        bottom-right, bottom-left may each be switched off)."""
        x0, y0, x1, y1 = int(x0), int(y0), int(x1), int(y1)
        for y in range(max(0, y0), min(self.h, y1)):
            left, right = x0, x1
            dy = 0.0
            top = y < y0 + r
            bottom = y >= y1 - r
            if top:
                dy = (y0 + r) - (y + 0.5)
            elif bottom:
                dy = (y + 0.5) - (y1 - r)
            if top or bottom:
                inset = r - math.sqrt(max(0.0, r * r - dy * dy))
                cut = int(round(inset))
                if (top and corners[0]) or (bottom and corners[3]):
                    left = x0 + cut
                if (top and corners[1]) or (bottom and corners[2]):
                    right = x1 - cut
            self.hline(left, right, y, color)

    def circle(self, cx, cy, r, color):
        y0 = int(math.floor(cy - r))
        y1 = int(math.ceil(cy + r))
        for y in range(max(0, y0), min(self.h, y1 + 1)):
            dy = y + 0.5 - cy
            if abs(dy) > r:
                continue
            half = math.sqrt(r * r - dy * dy)
            self.hline(int(round(cx - half)), int(round(cx + half)), y, color)

    def blend_circle(self, cx, cy, r, color, alpha):
        y0 = int(math.floor(cy - r))
        y1 = int(math.ceil(cy + r))
        for y in range(max(0, y0), min(self.h, y1 + 1)):
            dy = y + 0.5 - cy
            if abs(dy) > r:
                continue
            half = math.sqrt(r * r - dy * dy)
            self.blend_hline(int(round(cx - half)), int(round(cx + half)), y, color, alpha)

    def _polygon_spans(self, pts):
        ys = [p[1] for p in pts]
        n = len(pts)
        for y in range(max(0, int(math.floor(min(ys)))), min(self.h, int(math.ceil(max(ys))) + 1)):
            sy = y + 0.5
            xs = []
            for i in range(n):
                ax, ay = pts[i]
                bx, by = pts[(i + 1) % n]
                if (ay <= sy < by) or (by <= sy < ay):
                    xs.append(ax + (sy - ay) * (bx - ax) / (by - ay))
            xs.sort()
            for k in range(0, len(xs) - 1, 2):
                yield int(round(xs[k])), int(round(xs[k + 1])), y

    def polygon(self, pts, color):
        for x0, x1, y in self._polygon_spans(pts):
            self.hline(x0, x1, y, color)

    def blend_polygon(self, pts, color, alpha):
        for x0, x1, y in self._polygon_spans(pts):
            self.blend_hline(x0, x1, y, color, alpha)

    def line(self, x0, y0, x1, y1, color, width=1):
        """Thick line made of small squares along the segment."""
        steps = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
        half = width / 2.0
        for i in range(steps + 1):
            t = i / steps
            x = x0 + (x1 - x0) * t
            y = y0 + (y1 - y0) * t
            self.rect(int(round(x - half)), int(round(y - half)),
                      int(round(x + half)), int(round(y + half)), color)

    def text(self, s, x, y, color, scale=1, spacing=1):
        from . import font
        cx = x
        for ch in s:
            for gx, gy in font.cells(ch):
                self.rect(cx + gx * scale, y + gy * scale,
                          cx + (gx + 1) * scale, y + (gy + 1) * scale, color)
            cx += (font.GLYPH_W + spacing) * scale

    def rgb_bytes(self):
        return bytes(self.buf)
