/*
 * Paints a small scene into an RGB buffer in memory and hands it out as PNG bytes. The drawing
 * function works from back to front on a Canvas, whose rectangles, circles and polygons each
 * describe themselves as a signed distance; one shared routine turns that distance into an opacity
 * and blends the pixels. There is no depth, so the order of the drawing calls alone decides what
 * covers what. The finished buffer goes through the stb writer, and the result is kept for later
 * callers.
 */
#include "house_ad_art.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace mr::tools {

namespace {

using Colour = std::array<float, 3>;

// Rows run from the top, three bytes to a pixel: x = 2, y = 1 starts at byte (1 * 600 + 2) * 3 =
// 1806. The buffer is sized from the constants, so w and h must keep those values.
struct Canvas {
    int w = kHouseAdWidth, h = kHouseAdHeight;
    std::vector<std::uint8_t> rgb =
        std::vector<std::uint8_t>(static_cast<std::size_t>(kHouseAdWidth) * kHouseAdHeight * 3);

    void put(int x, int y, Colour c, float a = 1) {
        // Pixels off the picture are dropped, so a caller may pass coordinates beyond the edge.
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
        // Blends over what is already there: a byte of 100 under a channel of 1.0 at a = 0.25
        // becomes 75 + 63.75, rounded to 139. With a between 0 and 1 the clamp on the colour keeps
        // the result within a byte.
        for (int i = 0; i < 3; ++i)
            p[i] = static_cast<std::uint8_t>(std::lround(
                p[i] * (1 - a) + std::clamp(c[static_cast<std::size_t>(i)], 0.f, 1.f) * 255 * a));
    }
    // Everything below is drawn with a soft edge one pixel wide.
    template <typename Inside>  // signed distance in pixels, negative inside
    void shape(int x0, int y0, int x1, int y1, Colour c, Inside d) {
        // The box is cut to the picture first; its upper ends are exclusive.
        for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(w, x1); ++x) {
                // Measured at the pixel's centre: half a pixel inside gives 1, on the edge 0.5,
                // half a pixel outside 0. A rectangle starting at x = 62 therefore leaves pixel 61
                // (d = 0.5) alone and fills pixel 62 (d = -0.5), so whole-number edges stay sharp.
                const float a = std::clamp(0.5f - d(x + 0.5f, y + 0.5f), 0.f, 1.f);
                if (a > 0) put(x, y, c, a);
            }
    }
    void rect(float x0, float y0, float x1, float y1, Colour c) {
        // The box is wider than the shape so that partly covered edge pixels are visited too.
        shape(static_cast<int>(x0) - 1, static_cast<int>(y0) - 1, static_cast<int>(x1) + 2,
              static_cast<int>(y1) + 2, c, [=](float x, float y) {
                  // The side that is farthest out decides; the value is negative only when the
                  // point is inside all four.
                  return std::max(std::max(x0 - x, x - x1), std::max(y0 - y, y - y1));
              });
    }
    void circle(float cx, float cy, float r, Colour c) {
        shape(static_cast<int>(cx - r) - 1, static_cast<int>(cy - r) - 1,
              static_cast<int>(cx + r) + 2, static_cast<int>(cy + r) + 2, c,
              [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; });
    }
    // A convex polygon, corners clockwise on screen.
    void polygon(const std::vector<std::array<float, 2>>& pts, Colour c) {
        // Starts inside out, so the first corner sets both ends of the box.
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (auto [x, y] : pts) {
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
        shape(static_cast<int>(x0) - 1, static_cast<int>(y0) - 1, static_cast<int>(x1) + 2,
              static_cast<int>(y1) + 2, c, [&](float x, float y) {
                  float d = -1e9f;
                  for (std::size_t i = 0; i < pts.size(); ++i) {
                      const auto [ax, ay] = pts[i];
                      const auto [bx, by] = pts[(i + 1) % pts.size()];
                      const float ex = bx - ax, ey = by - ay, len = std::hypot(ex, ey);
                      // The cross product over the edge's length is the distance from that edge's
                      // line, negative on the inner side for clockwise corners; the largest over
                      // the edges wins. Corners in the other order would leave the inside
                      // unpainted, and two equal neighbouring corners would divide by zero.
                      d = std::max(d, ((x - ax) * ey - (y - ay) * ex) / len);
                  }
                  return d;
              });
    }
};

// t = 0 gives a and t = 1 gives b; t is not clamped here.
Colour mix(Colour a, Colour b, float t) {
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

// Later calls paint over earlier ones: the waves come before the ferry so that the hull hides
// those behind it.
std::string draw() {
    Canvas c;
    const float sea = 238;
    // Sky and sea.
    for (int y = 0; y < c.h; ++y) {
        // `sea` is a float, so neither division is a whole-number one. Each half runs its own
        // blend from 0: row 119 is halfway down the sky, row 305 halfway down the sea.
        const Colour row =
            y < sea ? mix({0.45f, 0.72f, 0.95f}, {0.93f, 0.96f, 0.99f}, y / sea)
                    : mix({0.12f, 0.45f, 0.72f}, {0.04f, 0.22f, 0.45f}, (y - sea) / (c.h - sea));
        for (int x = 0; x < c.w; ++x) c.put(x, y, row);
    }
    c.circle(492, 70, 34, {1.0f, 0.85f, 0.3f});
    // Far shore with a lighthouse.
    c.polygon({{0, 238}, {0, 214}, {90, 198}, {190, 210}, {260, 238}}, {0.35f, 0.62f, 0.38f});
    c.rect(62, 150, 76, 206, {0.96f, 0.96f, 0.96f});
    for (float y : {162.f, 184.f}) c.rect(62, y, 76, y + 8, {0.85f, 0.2f, 0.2f});
    c.rect(58, 142, 80, 151, {0.2f, 0.2f, 0.25f});
    // Waves.
    for (int row = 0; row < 6; ++row) {
        const float y = 262 + row * 19.f;
        // The start shifts with the row (-30, 7, -16, 21, -2, -25), so the strokes do not line up
        // in columns. Parts left of the picture are clipped by shape.
        for (float x = static_cast<float>((row * 37) % 60) - 30; x < c.w; x += 64)
            c.rect(x, y, x + 30, y + 3, {0.5f, 0.75f, 0.92f});
    }
    // The ferry: hull, deck, cabin with windows, funnel.
    c.polygon({{150, 226}, {470, 226}, {438, 284}, {186, 284}}, {0.82f, 0.16f, 0.16f});
    c.rect(170, 226, 452, 236, {0.96f, 0.96f, 0.96f});
    c.rect(205, 170, 420, 226, {0.97f, 0.97f, 0.95f});
    c.rect(240, 132, 390, 170, {0.97f, 0.97f, 0.95f});
    // Six windows, at 218 to 388; the last ends at 410, inside the deck's 420. The row above has
    // four, the last ending at 378 of 390.
    for (float x = 218; x < 405; x += 34) c.rect(x, 184, x + 22, 204, {0.2f, 0.35f, 0.6f});
    for (float x = 254; x < 380; x += 34) c.rect(x, 142, x + 22, 160, {0.2f, 0.35f, 0.6f});
    c.rect(330, 92, 356, 132, {1.0f, 0.78f, 0.2f});
    c.rect(330, 88, 356, 98, {0.15f, 0.15f, 0.18f});
    // A play button: tap to see the game.
    c.circle(528, 312, 38, {1, 1, 1});
    c.polygon({{516, 292}, {550, 312}, {516, 332}}, {0.82f, 0.16f, 0.16f});
    std::string png;
    // The writer passes its output to the callback, which appends to `png` through the context
    // pointer, so any number of pieces would do. The last argument is the length of a row in
    // bytes, 1800 here.
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
            static_cast<std::string*>(ctx)->append(static_cast<const char*>(data),
                                                   static_cast<std::size_t>(size));
        },
        &png, c.w, c.h, 3, c.rgb.data(), c.w * 3);
    return png;
}

}  // namespace

const std::string& house_ad_png() {
    // The language lets one thread initialise a function's static while others wait, so server
    // threads may ask for the picture at the same time. The returned reference stays good until
    // the program exits.
    static const std::string png = draw();
    return png;
}

}  // namespace mr::tools
