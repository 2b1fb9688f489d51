"""Bus liveries: the five paint schemes of the textured buses (2, 5, 6, 7, 8) and the
five roof colours of bus 5, drawn as small pictures that the renderer stretches over each
face of the bus body. Rows run from the roof (top of the picture) to the sills (bottom);
the window band covers roughly the upper half, so stripes sit below it."""

import os

from .png import write_png

W, H = 16, 128

# The five schemes (main colour, accent), the same order for every bus so that colour N
# reads alike across the garage: school yellow, red, blue, green, white.
SCHEMES = [
    ((247, 181, 0), (30, 30, 34)),
    ((196, 30, 42), (240, 240, 236)),
    ((28, 86, 168), (240, 240, 236)),
    ((34, 130, 64), (250, 204, 40)),
    ((236, 236, 232), (240, 118, 20)),
]

# Bus 5's roof colours, one per scheme: white, black, silver, yellow, orange.
ROOFS = [(250, 250, 245), (40, 40, 44), (200, 204, 210), (250, 204, 40), (240, 118, 20)]


def shade(c, k):
    return tuple(max(0, min(255, int(round(x * k)))) for x in c)


def bands(main, accent, spans):
    """A picture of `main` with (top, bottom, colour) spans (fractions of the height)."""
    rows = [main] * H
    for top, bottom, colour in spans:
        for y in range(int(top * H), int(bottom * H)):
            rows[y] = colour
    out = bytearray()
    for y in range(H):
        out += bytes(rows[y]) * W
    return bytes(out)


# One style per bus, so the eight look their own even in the same scheme.
STYLES = {
    # shuttle: one stripe under the windows, a darker skirt
    2: lambda m, a: [(0.62, 0.70, a), (0.90, 1.0, shade(m, 0.72))],
    # tri-axle: two pinstripes
    5: lambda m, a: [(0.60, 0.63, a), (0.67, 0.70, a), (0.92, 1.0, shade(m, 0.72))],
    # minibus: two-tone, the lower part darker, an accent line between
    6: lambda m, a: [(0.58, 0.62, a), (0.62, 1.0, shade(m, 0.68))],
    # long bus: one wide band
    7: lambda m, a: [(0.58, 0.74, a), (0.94, 1.0, shade(m, 0.72))],
    # city bus: a line under the roof and a deep skirt in the accent
    8: lambda m, a: [(0.05, 0.08, a), (0.80, 1.0, a)],
}


def pictures():
    out = {}
    for bus, style in STYLES.items():
        for n, (main, accent) in enumerate(SCHEMES, start=1):
            out["bus%d_color%d" % (bus, n)] = bands(main, accent, style(main, accent))
    for n, roof in enumerate(ROOFS, start=1):
        out["bus5_roof%d" % n] = bands(roof, roof, [])
    return out


def generate(out_dir, log=print):
    os.makedirs(out_dir, exist_ok=True)
    for name in sorted(os.listdir(out_dir)):
        if name.endswith(".png"):
            os.remove(os.path.join(out_dir, name))
    total = 0
    pics = pictures()
    for name in sorted(pics):
        total += write_png(os.path.join(out_dir, name + ".png"), W, H, pics[name])
    log("liveries: %d pictures, %d bytes" % (len(pics), total))
    return total
