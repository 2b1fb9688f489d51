#include "app/desktop/models.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "app/desktop/gltf_model.h"
#include "platform/log.h"

// Sections: part helpers · bus · small models (wheel, people, bird, scenery) · library.

namespace mr::desktop {
namespace {

using glm::vec3;
using glm::vec4;

constexpr vec4 kBlack{0.06f, 0.06f, 0.07f, 1.0f};
constexpr vec4 kGlass{0.10f, 0.14f, 0.20f, 1.0f};
constexpr vec4 kTyre{0.08f, 0.08f, 0.08f, 1.0f};
constexpr vec4 kHub{0.72f, 0.72f, 0.74f, 1.0f};
constexpr vec4 kHeadlight{1.0f, 0.97f, 0.80f, 1.0f};
constexpr vec4 kTaillight{0.85f, 0.05f, 0.04f, 1.0f};
constexpr vec4 kAmber{1.0f, 0.55f, 0.05f, 1.0f};
constexpr vec4 kStopRed{0.80f, 0.05f, 0.05f, 1.0f};
constexpr vec4 kSkin{0.93f, 0.74f, 0.60f, 1.0f};
constexpr vec4 kWhite{0.95f, 0.95f, 0.95f, 1.0f};

ModelPart part(Primitive primitive, vec3 centre, vec3 size, vec4 colour,
               const glm::mat4& rotation = glm::mat4(1.0f)) {
    ModelPart p;
    p.primitive = primitive;
    p.local =
        glm::translate(glm::mat4(1.0f), centre) * rotation * glm::scale(glm::mat4(1.0f), size);
    p.colour = colour;
    return p;
}

ModelPart painted(ModelPart p) {
    p.paintable = true;
    return p;
}

ModelPart lamp(ModelPart p) {
    p.unlit = true;
    return p;
}

// A part of a moving piece: node poses of that name turn it about `pivot`.
ModelPart moving(ModelPart p, const char* node, vec3 pivot) {
    p.node = node;
    p.pivot = pivot;
    return p;
}

glm::mat4 rotate_z(float degrees) {
    return glm::rotate(glm::mat4(1.0f), glm::radians(degrees), vec3(0, 0, 1));
}
glm::mat4 rotate_x(float degrees) {
    return glm::rotate(glm::mat4(1.0f), glm::radians(degrees), vec3(1, 0, 0));
}

// A wheel of the given radius and tyre width, axle along X, centred at `centre`.
void add_wheel(std::vector<ModelPart>& parts, vec3 centre, float radius, float width) {
    const glm::mat4 axle_x = rotate_z(90.0f);
    parts.push_back(
        part(Primitive::cylinder, centre, {radius * 2, width, radius * 2}, kTyre, axle_x));
    parts.push_back(part(Primitive::cylinder, centre, {radius * 1.1f, width * 1.04f, radius * 1.1f},
                         kHub, axle_x));
}

// ---- bus ------------------------------------------------------------------------------

// The passenger room starts this far behind the windscreen (the driver's end in front of
// it is solid); its first bench row a little further back (metres).
constexpr float kPassengerRoomBehindCab = 1.85f;
constexpr float kFirstSeatRow = 2.25f;

// Height of the window band's bottom and top above the ground, for a body of `body_h`
// standing at `floor_y`.
struct WindowBand {
    float bottom, top;
};
WindowBand window_band(const BusShape& s, float floor_y, float body_h) {
    const float grow = std::clamp(s.window_height, 0.6f, 1.6f) - 1.0f;
    return {floor_y + body_h * (0.52f - 0.38f * grow), floor_y + body_h * 0.90f};
}

float wheel_radius(const BusShape& s) {
    return std::clamp(std::max(s.height, 1.8f) * 0.17f, 0.35f, 0.6f);
}

// The driver's cab seen from the seat: dashboard with its gauges, the steering wheel, the
// seat and the frame round the windscreen. `x` is the driver's side (+X).
void add_interior(std::vector<ModelPart>& parts, const BusShape& s, float W, float cabin_front,
                  float sill, float header) {
    // Drawn unlit: the cab lies in the roof's shadow, where lit dark plastic would all be
    // one black.
    const vec4 dash{0.30f, 0.31f, 0.34f, 1.0f};
    const vec4 trim{0.48f, 0.49f, 0.52f, 1.0f};
    const vec4 rim_colour{0.07f, 0.07f, 0.08f, 1.0f};
    const std::size_t first = parts.size();
    const float driver_x = W * 0.25f;
    // Dashboard across the cab, its top at the windscreen's lower edge, and a hood over the
    // instruments in front of the driver.
    parts.push_back(
        part(Primitive::box, {0, sill - 0.2f, cabin_front - 0.3f}, {W * 0.92f, 0.4f, 0.56f}, dash));
    parts.push_back(part(Primitive::box, {driver_x, sill + 0.06f, cabin_front - 0.42f},
                         {0.7f, 0.12f, 0.3f}, dash));
    for (float dx : {-0.13f, 0.13f}) {  // two gauges facing the driver
        parts.push_back(
            lamp(part(Primitive::cylinder, {driver_x + dx, sill + 0.05f, cabin_front - 0.575f},
                      {0.1f, 0.01f, 0.1f}, kWhite, rotate_x(90.0f))));
    }
    // Steering wheel: a rim of short bars round a hub on a column, tilted towards the
    // driver.
    const vec3 hub{driver_x, sill - 0.08f, cabin_front - 0.75f};
    const glm::mat4 tilt = rotate_x(-55.0f);  // wheel plane leans back towards the seat
    const float rim = 0.23f;
    constexpr int kRimBars = 14;
    for (int i = 0; i < kRimBars; ++i) {
        const float a = glm::two_pi<float>() * static_cast<float>(i) / kRimBars;
        const vec3 local{std::cos(a) * rim, 0.0f, std::sin(a) * rim};
        const vec3 at = hub + vec3(tilt * glm::vec4(local, 0.0f));
        const glm::mat4 along =
            tilt * glm::rotate(glm::mat4(1.0f), -a, vec3(0, 1, 0));  // bar along the rim
        parts.push_back(part(Primitive::box, at, {0.05f, 0.05f, rim * 0.5f}, rim_colour, along));
    }
    for (float a : {0.0f, 180.0f, 270.0f}) {  // three spokes
        const float r = glm::radians(a);
        const vec3 local{std::cos(r) * rim * 0.5f, 0.0f, std::sin(r) * rim * 0.5f};
        parts.push_back(part(
            Primitive::box, hub + vec3(tilt * glm::vec4(local, 0.0f)), {0.03f, 0.02f, rim}, trim,
            tilt * glm::rotate(glm::mat4(1.0f), -r + glm::half_pi<float>(), vec3(0, 1, 0))));
    }
    parts.push_back(part(Primitive::cylinder, hub, {0.1f, 0.05f, 0.1f}, trim, tilt));
    parts.push_back(part(Primitive::box, {driver_x, sill - 0.22f, cabin_front - 0.58f},
                         {0.07f, 0.07f, 0.45f}, kBlack, rotate_x(-35.0f)));  // column
    // The seat behind the wheel.
    parts.push_back(part(Primitive::box, {driver_x, sill - 0.5f, cabin_front - 1.55f},
                         {0.55f, 0.12f, 0.5f}, trim));
    parts.push_back(part(Primitive::box, {driver_x, sill - 0.1f, cabin_front - 1.85f},
                         {0.55f, 0.75f, 0.1f}, trim));
    // Windscreen frame: two pillars, a header and a centre bar.
    const float frame_h = header - sill;
    for (float side : {-1.0f, 1.0f}) {
        parts.push_back(part(Primitive::box,
                             {side * W * 0.45f, (sill + header) * 0.5f, cabin_front - 0.02f},
                             {0.12f, frame_h + 0.1f, 0.1f}, kBlack));
    }
    parts.push_back(part(Primitive::box, {0, header + 0.04f, cabin_front - 0.02f},
                         {W * 0.96f, 0.12f, 0.1f}, kBlack));
    parts.push_back(part(Primitive::box, {0, (sill + header) * 0.5f, cabin_front - 0.02f},
                         {0.06f, frame_h, 0.08f}, kBlack));
    (void)s;
    for (std::size_t i = first; i < parts.size(); ++i) parts[i].unlit = true;
}

void add_bus(std::vector<ModelPart>& parts, const BusShape& s) {
    const float L = std::max(s.length, 4.0f);
    const float W = std::max(s.width, 1.5f);
    const float H = std::max(s.height, 1.8f);
    const float nose = std::clamp(s.nose, 0.0f, L * 0.3f);
    const float r = wheel_radius(s);
    const float floor_y = r * 0.9f;  // underside of the body
    const float front = L * 0.5f;
    const float back = -L * 0.5f;
    const float cabin_front = front - nose;
    const float body_h = H - floor_y;
    // A cutaway's cab (the first metres behind the hood) is lower than its box body.
    const float drop = std::clamp(s.cab_drop, 0.0f, body_h * 0.3f);
    const float cab_len = drop > 0.0f ? 1.7f : 0.0f;
    const float box_front = cabin_front - cab_len;
    const vec4 roof_colour = s.white_roof ? kWhite : s.body_colour;
    auto roof = [&](float top, float z0, float z1) {
        ModelPart cap = part(Primitive::box, {0, top + 0.04f, (z0 + z1) * 0.5f},
                             {W * 0.94f, 0.08f, (z0 - z1) * 0.98f}, roof_colour);
        cap.paint_group = 1;
        parts.push_back(s.white_roof ? cap : painted(cap));
    };

    // Body shell (paint). The driver's end is one solid box; behind it the passenger room
    // is open in the window band (walls and pillars only), so the children inside show
    // through the windows. Roof cap and the black rub rails along the sides.
    const WindowBand shell_band = window_band(s, floor_y, body_h);
    const float sill_h = shell_band.bottom - floor_y;
    const float head_h = H - shell_band.top;
    const float room_front =
        std::clamp(cabin_front - kPassengerRoomBehindCab, back + 1.0f, box_front);
    const float room_len = room_front - back;
    parts.push_back(
        painted(part(Primitive::box, {0, floor_y + body_h * 0.5f, (box_front + room_front) * 0.5f},
                     {W, body_h, box_front - room_front}, s.body_colour)));
    parts.push_back(
        painted(part(Primitive::box, {0, floor_y + sill_h * 0.5f, (room_front + back) * 0.5f},
                     {W, sill_h, room_len}, s.body_colour)));
    parts.push_back(painted(part(Primitive::box,
                                 {0, shell_band.top + head_h * 0.5f, (room_front + back) * 0.5f},
                                 {W, head_h, room_len}, s.body_colour)));
    // The room's floor and ceiling.
    parts.push_back(part(Primitive::box,
                         {0, shell_band.bottom + 0.005f, (room_front + back) * 0.5f},
                         {W - 0.12f, 0.01f, room_len - 0.1f}, vec4(0.3f, 0.3f, 0.32f, 1.0f)));
    parts.push_back(part(Primitive::box, {0, shell_band.top - 0.005f, (room_front + back) * 0.5f},
                         {W - 0.12f, 0.01f, room_len - 0.1f}, vec4(0.85f, 0.85f, 0.82f, 1.0f)));
    roof(H, box_front, back);
    if (drop > 0.0f) {
        const float cab_h = body_h - drop;
        parts.push_back(
            painted(part(Primitive::box, {0, floor_y + cab_h * 0.5f, cabin_front - cab_len * 0.5f},
                         {W * 0.96f, cab_h, cab_len}, s.body_colour)));
        roof(H - drop, cabin_front, box_front);
    }
    // A strip on each side (not a slab through the bus, which the cab would look onto);
    // the top rail stays below deep windows.
    const float top_rail =
        std::min(0.38f, (window_band(s, floor_y, body_h).bottom - floor_y) / body_h - 0.06f);
    const float rails[] = {top_rail, 0.10f, 0.24f};
    for (int i = 0; i < std::clamp(s.stripes, 0, 3); ++i) {
        for (float side : {-1.0f, 1.0f}) {
            parts.push_back(part(Primitive::box,
                                 {side * (W * 0.5f + 0.01f), floor_y + body_h * rails[i],
                                  (cabin_front + back) * 0.5f},
                                 {0.04f, 0.12f, cabin_front - back + 0.02f}, kBlack));
        }
    }
    if (nose > 0.05f) {
        const float hood_h = body_h * 0.42f;
        parts.push_back(
            painted(part(Primitive::box, {0, floor_y + hood_h * 0.5f, cabin_front + nose * 0.5f},
                         {W * 0.86f, hood_h, nose}, s.body_colour)));
        parts.push_back(part(Primitive::box, {0, floor_y + hood_h * 0.45f, front - 0.02f},
                             {W * 0.5f, hood_h * 0.55f, 0.06f}, kBlack));  // grille
    }

    // Windows: a row on each side, windscreen and rear window.
    const WindowBand band = window_band(s, floor_y, body_h);
    const float win_bottom = band.bottom;
    const float win_top = band.top;
    const float win_h = win_top - win_bottom;
    const float win_y = (win_bottom + win_top) * 0.5f;
    // Behind the door (and inside the box body of a cutaway).
    const float row_start = std::min(cabin_front - 1.3f, box_front - 0.1f);
    const float row_end = back + (s.rear_engine ? 1.2f : 0.5f);
    const int windows = std::max(2, static_cast<int>((row_start - row_end) / 1.1f));
    const float pitch = (row_start - row_end) / static_cast<float>(windows);
    vec4 pane = kGlass;
    pane.a = 0.3f;
    auto wall = [&](float z0, float z1, float side) {
        z0 = std::min(z0, room_front);
        if (z0 - z1 < 0.005f) return;
        parts.push_back(
            painted(part(Primitive::box, {side * (W * 0.5f - 0.03f), win_y, (z0 + z1) * 0.5f},
                         {0.06f, win_h, z0 - z1}, s.body_colour)));
    };
    for (float side : {-1.0f, 1.0f}) {
        wall(row_end, back, side);
        for (int i = 0; i < windows; ++i) {
            const float z = row_start - pitch * (static_cast<float>(i) + 0.5f);
            parts.push_back(part(Primitive::box, {side * (W * 0.5f + 0.005f), win_y, z},
                                 {0.04f, win_h, pitch * 0.8f}, pane));
            wall(z + pitch * 0.5f, z + pitch * 0.4f, side);
            wall(z - pitch * 0.4f, z - pitch * 0.5f, side);
        }
    }
    // Bench seats, two a side in rows behind the door, the cushion where the children's
    // seat waypoints are (scripts/gen_bus_points.py places them the same way).
    const float cushion = shell_band.bottom - 0.05f;
    const vec4 seat_colour{0.2f, 0.32f, 0.55f, 1.0f};
    for (float z = cabin_front - kFirstSeatRow; z > back + (s.rear_engine ? 1.3f : 0.7f);
         z -= 0.85f) {
        for (float side : {-1.0f, 1.0f}) {
            const float x = side * (W * 0.5f - 0.51f);
            parts.push_back(part(Primitive::box, {x, cushion - 0.06f, z + 0.05f},
                                 {0.84f, 0.12f, 0.42f}, seat_colour));
            parts.push_back(part(Primitive::box, {x, cushion + 0.17f, z - 0.2f},
                                 {0.84f, 0.5f, 0.08f}, seat_colour));
        }
    }
    // The windscreen is tinted glass the driver sees the road through.
    const float screen_top = win_top - drop;
    const float screen_bottom = win_bottom - (drop > 0.0f ? drop * 0.5f : 0.0f);
    vec4 screen = kGlass;
    screen.a = 0.35f;
    parts.push_back(part(Primitive::box,
                         {0, (screen_bottom + screen_top) * 0.5f, cabin_front + 0.01f},
                         {W * 0.88f, screen_top - screen_bottom, 0.04f}, screen));
    if (s.rear_engine) {
        // Engine grille across the back instead of a rear window.
        parts.push_back(part(Primitive::box, {0, floor_y + body_h * 0.3f, back - 0.02f},
                             {W * 0.8f, body_h * 0.3f, 0.06f}, kBlack));
    } else {
        parts.push_back(
            part(Primitive::box, {0, win_y, back - 0.01f}, {W * 0.7f, win_h * 0.8f, 0.06f}, pane));
    }
    // The back wall in the band, round the rear window (or the whole band over an engine).
    {
        const float glass_w = s.rear_engine ? 0.0f : W * 0.7f;
        const float side_w = (W - glass_w) * 0.5f;
        for (float side : {-1.0f, 1.0f}) {
            parts.push_back(painted(part(Primitive::box,
                                         {side * (W * 0.5f - side_w * 0.5f), win_y, back + 0.03f},
                                         {side_w, win_h, 0.06f}, s.body_colour)));
        }
        if (!s.rear_engine) {
            const float strip = win_h * 0.1f;
            for (float y : {win_bottom + strip * 0.5f, win_top - strip * 0.5f}) {
                parts.push_back(painted(part(Primitive::box, {0, y, back + 0.03f},
                                             {glass_w, strip, 0.06f}, s.body_colour)));
            }
        }
    }
    // Door on the right (-X) side, just behind the windscreen; driver's window on the left.
    // It swings out on its front edge ("door_front", as the model files' door).
    parts.push_back(moving(
        part(Primitive::box, {-W * 0.5f - 0.01f, floor_y + body_h * 0.47f, cabin_front - 0.65f},
             {0.06f, body_h * 0.86f, 0.9f}, kGlass),
        "door_front", {-W * 0.5f - 0.01f, floor_y + body_h * 0.47f, cabin_front - 0.2f}));
    parts.push_back(part(
        Primitive::box, {W * 0.5f + 0.01f, (screen_bottom + screen_top) * 0.5f, cabin_front - 0.6f},
        {0.06f, screen_top - screen_bottom, 0.8f}, screen));
    add_interior(parts, s, W, cabin_front, screen_bottom, screen_top);

    // Roof details.
    if (s.roof_unit) {
        parts.push_back(part(Primitive::box, {0, H + 0.22f, (box_front + back) * 0.5f + 0.5f},
                             {W * 0.62f, 0.36f, 2.4f}, vec4(0.82f, 0.83f, 0.85f, 1.0f)));
    }
    if (s.roof_hatches) {
        for (float f : {0.3f, 0.7f}) {
            parts.push_back(part(Primitive::box, {0, H + 0.1f, box_front - (box_front - back) * f},
                                 {0.8f, 0.06f, 0.8f}, vec4(0.25f, 0.25f, 0.27f, 1.0f)));
        }
    }

    // Bumpers, lamps, roof warning lights, mirrors.
    parts.push_back(part(Primitive::box, {0, floor_y + 0.12f, front + 0.06f},
                         {W * 1.02f, 0.24f, 0.14f}, kBlack));
    parts.push_back(part(Primitive::box, {0, floor_y + 0.12f, back - 0.06f},
                         {W * 1.02f, 0.24f, 0.14f}, kBlack));
    if (s.crossing_arm) {
        // Crossing gate folded across the front bumper, on the door side.
        parts.push_back(part(Primitive::box, {-W * 0.2f, floor_y + 0.3f, front + 0.16f},
                             {W * 0.55f, 0.07f, 0.06f}, kAmber));
        parts.push_back(part(Primitive::box, {-W * 0.45f, floor_y + 0.3f, front + 0.16f},
                             {0.12f, 0.12f, 0.08f}, kBlack));
    }
    const float lamp_front_y = nose > 0.05f ? floor_y + body_h * 0.3f : floor_y + body_h * 0.2f;
    for (float side : {-1.0f, 1.0f}) {
        const float x = side * W * (nose > 0.05f ? 0.34f : 0.38f);
        parts.push_back(lamp(part(Primitive::cylinder, {x, lamp_front_y, front + 0.01f},
                                  {0.28f, 0.06f, 0.28f}, kHeadlight, rotate_x(90.0f))));
        parts.push_back(
            lamp(part(Primitive::box, {side * W * 0.4f, floor_y + body_h * 0.25f, back - 0.02f},
                      {0.22f, 0.32f, 0.05f}, kTaillight)));
        for (auto [z, top] :
             {std::pair{cabin_front + 0.03f, H - drop}, std::pair{back - 0.03f, H}}) {
            parts.push_back(lamp(part(Primitive::box, {side * W * 0.3f, top - 0.12f, z},
                                      {0.22f, 0.16f, 0.06f}, side < 0 ? kAmber : kTaillight)));
        }
        parts.push_back(part(Primitive::box,
                             {side * (W * 0.5f + 0.2f), win_y - drop, cabin_front + 0.15f},
                             {0.06f, 0.35f, 0.2f}, kBlack));
    }

    // Stop-sign arm on the driver's (+X) side, folded against the body.
    const float arm_z = cabin_front - 1.6f;
    parts.push_back(part(Primitive::box, {W * 0.5f + 0.05f, win_bottom - 0.2f, arm_z},
                         {0.04f, 0.1f, 0.5f}, kBlack));
    ModelPart sign = part(Primitive::cylinder, {W * 0.5f + 0.08f, win_bottom - 0.2f, arm_z - 0.1f},
                          {0.5f, 0.03f, 0.5f}, kStopRed, rotate_z(90.0f));
    parts.push_back(sign);
    parts.push_back(part(Primitive::cylinder, {W * 0.5f + 0.1f, win_bottom - 0.2f, arm_z - 0.1f},
                         {0.36f, 0.01f, 0.36f}, kWhite, rotate_z(90.0f)));

    if (s.wheels) {
        const float track = W * 0.5f - 0.18f;
        for (float z : bus_axles(s)) {
            for (float side : {-1.0f, 1.0f}) add_wheel(parts, {side * track, r, z}, r, 0.34f);
        }
    }
}

// ---- small models ---------------------------------------------------------------------

CompositeModel wheel_model() {
    CompositeModel m;
    add_wheel(m.parts, {0, 0.5f, 0}, 0.5f, 0.34f);
    return m;
}

// A standing person `height` metres tall, origin at the feet; shirt paintable. Children
// carry a backpack, the driver wears a cap.
CompositeModel person_model(float height, vec4 shirt, vec4 trousers, bool backpack, bool cap) {
    CompositeModel m;
    const float k = height / 1.75f;
    const float leg_h = 0.8f * k;
    const float body_y = leg_h + 0.3f * k;
    const float head_y = height - 0.18f * k;
    // Legs turn at the hips, arms at the shoulders (as the model files' nodes do).
    for (float side : {-1.0f, 1.0f}) {
        m.parts.push_back(moving(part(Primitive::capsule, {side * 0.09f * k, leg_h * 0.5f, 0},
                                      {0.13f * k, leg_h * 0.5f, 0.13f * k}, trousers),
                                 side > 0 ? "leg_left" : "leg_right",
                                 {side * 0.09f * k, leg_h, 0}));
        m.parts.push_back(
            moving(part(Primitive::capsule, {side * 0.24f * k, body_y + 0.02f * k, 0},
                        {0.1f * k, 0.28f * k, 0.1f * k}, shirt, rotate_z(side * 8.0f)),
                   side > 0 ? "arm_left" : "arm_right", {side * 0.24f * k, body_y + 0.28f * k, 0}));
    }
    m.parts.push_back(
        painted(part(Primitive::capsule, {0, body_y, 0}, {0.4f * k, 0.33f * k, 0.26f * k}, shirt)));
    m.parts.push_back(
        part(Primitive::sphere, {0, head_y, 0}, {0.28f * k, 0.3f * k, 0.28f * k}, kSkin));
    m.parts.push_back(part(Primitive::sphere, {0, head_y + 0.045f * k, -0.025f * k},
                           {0.29f * k, 0.23f * k, 0.29f * k},
                           vec4(0.25f, 0.15f, 0.08f, 1.0f)));  // hair
    if (backpack) {
        m.parts.push_back(part(Primitive::box, {0, body_y + 0.05f * k, -0.2f * k},
                               {0.32f * k, 0.42f * k, 0.16f * k}, vec4(0.1f, 0.45f, 0.9f, 1.0f)));
    }
    if (cap) {
        const vec4 navy{0.1f, 0.15f, 0.35f, 1.0f};
        m.parts.push_back(part(Primitive::cylinder, {0, head_y + 0.12f * k, 0},
                               {0.3f * k, 0.08f * k, 0.3f * k}, navy));
        m.parts.push_back(part(Primitive::box, {0, head_y + 0.09f * k, 0.17f * k},
                               {0.22f * k, 0.02f * k, 0.12f * k}, navy));
    }
    return m;
}

// ---- children ---------------------------------------------------------------------------

// What tells the children apart: clothes, hair and backpack.
struct ChildStyle {
    vec4 shirt, trousers, hair, backpack, skin;
    int hair_style;  // 0 short, 1 long, 2 ponytail
};

constexpr std::array<ChildStyle, 6> kChildStyles{{
    {{0.85f, 0.2f, 0.2f, 1},
     {0.2f, 0.25f, 0.45f, 1},
     {0.25f, 0.15f, 0.08f, 1},
     {0.1f, 0.45f, 0.9f, 1},
     {0.93f, 0.74f, 0.60f, 1},
     0},
    {{0.95f, 0.8f, 0.15f, 1},
     {0.15f, 0.35f, 0.2f, 1},
     {0.9f, 0.75f, 0.35f, 1},
     {0.8f, 0.2f, 0.55f, 1},
     {0.96f, 0.8f, 0.68f, 1},
     1},
    {{0.2f, 0.6f, 0.3f, 1},
     {0.3f, 0.3f, 0.32f, 1},
     {0.08f, 0.06f, 0.05f, 1},
     {0.95f, 0.5f, 0.1f, 1},
     {0.55f, 0.38f, 0.26f, 1},
     0},
    {{0.55f, 0.3f, 0.75f, 1},
     {0.12f, 0.15f, 0.3f, 1},
     {0.45f, 0.2f, 0.08f, 1},
     {0.15f, 0.7f, 0.6f, 1},
     {0.85f, 0.65f, 0.5f, 1},
     2},
    {{0.95f, 0.95f, 0.95f, 1},
     {0.55f, 0.3f, 0.15f, 1},
     {0.6f, 0.3f, 0.1f, 1},
     {0.85f, 0.1f, 0.1f, 1},
     {0.93f, 0.74f, 0.60f, 1},
     0},
    {{0.15f, 0.55f, 0.85f, 1},
     {0.85f, 0.4f, 0.55f, 1},
     {0.12f, 0.08f, 0.06f, 1},
     {0.95f, 0.85f, 0.2f, 1},
     {0.42f, 0.28f, 0.2f, 1},
     1},
}};

enum class ChildPose { stand, walk, sit };

// A limb hanging from `pivot`, `length` long, swung by `swing` degrees about X (negative:
// forward).
ModelPart limb(vec3 pivot, float length, float thickness, float swing, vec4 colour) {
    const glm::mat4 r = rotate_x(swing);
    const vec3 centre = pivot + vec3(r * glm::vec4(0, -length * 0.5f, 0, 0));
    return part(Primitive::capsule, centre, {thickness, length * 0.5f, thickness}, colour, r);
}

// A child 1.2 m tall in one of its poses. Standing and walking children stand on y = 0;
// a sitting child's origin is the seat under it (its feet hang below). `step` of 8 is the
// place in the walking stride.
CompositeModel child_model(const ChildStyle& st, ChildPose pose, int step) {
    CompositeModel m;
    const float h = 1.2f;
    const float k = h / 1.75f;
    const float leg_h = 0.8f * k;
    const bool sitting = pose == ChildPose::sit;
    const float hip = sitting ? 0.04f : leg_h;
    const float phase = static_cast<float>(step) / 8.0f * glm::two_pi<float>();
    const float swing = pose == ChildPose::walk ? 28.0f * std::sin(phase) : 0.0f;
    const float bob = pose == ChildPose::walk ? 0.02f * std::abs(std::cos(phase)) : 0.0f;
    const float body_y = hip + 0.3f * k + bob;
    const float head_y = hip + (h - leg_h) - 0.18f * k + bob;
    for (float side : {-1.0f, 1.0f}) {
        const vec3 hip_at{side * 0.09f * k, hip, 0};
        if (sitting) {
            // Thigh forward along the seat, shin down from the knee.
            const float thigh = leg_h * 0.48f;
            m.parts.push_back(limb(hip_at, thigh, 0.15f * k, -90.0f, st.trousers));
            m.parts.push_back(
                limb(hip_at + vec3(0, 0, thigh), leg_h * 0.52f, 0.13f * k, 0.0f, st.trousers));
        } else {
            m.parts.push_back(limb(hip_at, leg_h, 0.14f * k, side * swing, st.trousers));
        }
        const vec3 shoulder{side * 0.25f * k, body_y + 0.26f * k, 0};
        const float arm = sitting ? -35.0f : -side * swing * 0.8f;
        m.parts.push_back(limb(shoulder, 0.52f * k, 0.1f * k, arm, st.shirt));
    }
    m.parts.push_back(painted(
        part(Primitive::capsule, {0, body_y, 0}, {0.4f * k, 0.33f * k, 0.26f * k}, st.shirt)));
    m.parts.push_back(
        part(Primitive::sphere, {0, head_y, 0}, {0.28f * k, 0.3f * k, 0.28f * k}, st.skin));
    m.parts.push_back(part(Primitive::sphere, {0, head_y + 0.045f * k, -0.025f * k},
                           {0.29f * k, 0.23f * k, 0.29f * k}, st.hair));
    if (st.hair_style == 1) {
        m.parts.push_back(part(Primitive::box, {0, head_y - 0.08f * k, -0.11f * k},
                               {0.27f * k, 0.3f * k, 0.08f * k}, st.hair));
    } else if (st.hair_style == 2) {
        m.parts.push_back(
            part(Primitive::sphere, {0, head_y + 0.02f * k, -0.19f * k}, vec3(0.12f * k), st.hair));
    }
    // A fringe over the forehead shows which way the child faces.
    m.parts.push_back(part(Primitive::box, {0, head_y + 0.1f * k, 0.1f * k},
                           {0.22f * k, 0.06f * k, 0.06f * k}, st.hair));
    m.parts.push_back(part(Primitive::box, {0, body_y + 0.05f * k, -0.2f * k},
                           {0.32f * k, 0.42f * k, 0.16f * k}, st.backpack));
    return m;
}

CompositeModel bird_model() {
    CompositeModel m;
    const vec4 feathers{0.35f, 0.3f, 0.28f, 1.0f};
    m.parts.push_back(
        painted(part(Primitive::sphere, {0, 0.12f, 0}, {0.14f, 0.12f, 0.26f}, feathers)));
    m.parts.push_back(part(Primitive::sphere, {0, 0.2f, 0.12f}, {0.1f, 0.1f, 0.1f}, feathers));
    m.parts.push_back(part(Primitive::box, {0, 0.19f, 0.19f}, {0.03f, 0.03f, 0.06f}, kAmber));
    for (float side : {-1.0f, 1.0f}) {
        m.parts.push_back(part(Primitive::box, {side * 0.15f, 0.14f, 0}, {0.22f, 0.015f, 0.14f},
                               feathers, rotate_z(side * 15.0f)));
    }
    m.parts.push_back(part(Primitive::box, {0, 0.12f, -0.16f}, {0.08f, 0.015f, 0.12f}, feathers));
    return m;
}

CompositeModel tree_model() {
    CompositeModel m;
    const vec4 leaves{0.16f, 0.45f, 0.14f, 1.0f};
    m.parts.push_back(part(Primitive::cylinder, {0, 1.25f, 0}, {0.35f, 2.5f, 0.35f},
                           vec4(0.42f, 0.28f, 0.15f, 1.0f)));
    m.parts.push_back(painted(part(Primitive::sphere, {0, 3.4f, 0}, {2.6f, 2.4f, 2.6f}, leaves)));
    m.parts.push_back(
        painted(part(Primitive::sphere, {0.5f, 4.3f, 0.2f}, {1.8f, 1.7f, 1.8f}, leaves)));
    m.parts.push_back(
        painted(part(Primitive::sphere, {-0.5f, 4.0f, -0.3f}, {1.6f, 1.5f, 1.6f}, leaves)));
    return m;
}

CompositeModel house_model() {
    CompositeModel m;
    const vec4 walls{0.92f, 0.86f, 0.74f, 1.0f};
    const vec4 roof{0.62f, 0.2f, 0.15f, 1.0f};
    m.parts.push_back(painted(part(Primitive::box, {0, 1.6f, 0}, {8.0f, 3.2f, 6.0f}, walls)));
    // Pitched roof: two slabs leaning on the ridge.
    for (float side : {-1.0f, 1.0f}) {
        m.parts.push_back(part(Primitive::box, {side * 2.1f, 4.35f, 0}, {4.8f, 0.2f, 6.6f}, roof,
                               rotate_z(side * -32.0f)));
    }
    m.parts.push_back(
        part(Primitive::box, {0, 4.2f, 2.9f}, {6.6f, 1.8f, 0.1f}, walls));  // gable fill
    m.parts.push_back(part(Primitive::box, {0, 4.2f, -2.9f}, {6.6f, 1.8f, 0.1f}, walls));
    m.parts.push_back(part(Primitive::box, {2.5f, 5.4f, -1.0f}, {0.6f, 1.4f, 0.6f},
                           vec4(0.5f, 0.3f, 0.25f, 1.0f)));
    m.parts.push_back(part(Primitive::box, {0, 1.05f, 3.02f}, {1.1f, 2.1f, 0.06f},
                           vec4(0.4f, 0.24f, 0.12f, 1.0f)));
    for (float x : {-2.6f, 2.6f}) {
        m.parts.push_back(part(Primitive::box, {x, 1.9f, 3.02f}, {1.3f, 1.1f, 0.06f}, kGlass));
    }
    return m;
}

CompositeModel bus_stop_model() {
    CompositeModel m;
    const vec4 metal{0.55f, 0.57f, 0.6f, 1.0f};
    m.parts.push_back(part(Primitive::cylinder, {1.8f, 1.4f, 0}, {0.08f, 2.8f, 0.08f}, metal));
    m.parts.push_back(painted(
        part(Primitive::box, {1.8f, 2.6f, 0}, {0.05f, 0.45f, 0.6f}, vec4(0.1f, 0.5f, 0.2f, 1.0f))));
    m.parts.push_back(part(Primitive::box, {0, 2.5f, 0}, {3.0f, 0.1f, 1.6f}, metal));  // roof
    m.parts.push_back(part(Primitive::box, {0, 1.25f, -0.75f}, {3.0f, 2.4f, 0.05f},
                           vec4(0.6f, 0.75f, 0.8f, 1.0f)));
    m.parts.push_back(part(Primitive::box, {0, 0.45f, -0.45f}, {2.4f, 0.08f, 0.45f},
                           vec4(0.45f, 0.3f, 0.15f, 1.0f)));
    for (float x : {-1.45f, 1.45f}) {
        m.parts.push_back(part(Primitive::box, {x, 1.25f, -0.7f}, {0.08f, 2.5f, 0.08f}, metal));
    }
    return m;
}

CompositeModel cone_model() {
    CompositeModel m;
    const vec4 orange{1.0f, 0.4f, 0.05f, 1.0f};
    m.parts.push_back(part(Primitive::box, {0, 0.02f, 0}, {0.4f, 0.04f, 0.4f}, orange));
    const std::array<float, 4> radius{0.3f, 0.24f, 0.17f, 0.1f};
    for (std::size_t i = 0; i < radius.size(); ++i) {
        const bool stripe = i == 2;
        m.parts.push_back(
            painted(part(Primitive::cylinder, {0, 0.04f + 0.09f + 0.18f * static_cast<float>(i), 0},
                         {radius[i], 0.18f, radius[i]}, stripe ? kWhite : orange)));
        if (stripe) m.parts.back().paintable = false;
    }
    return m;
}

}  // namespace

BusShape bus_shape(int bus_type) {
    // Eight buses, told apart at a glance: a classic long-nosed bus, a cutaway shuttle
    // (low cab, tall box), a flat-fronted bus with a crossing gate, a short nosed bus, a
    // long three-axle bus, a small van-sized bus with big windows, a long flat-fronted bus
    // with its engine at the back and a white roof, and a tall city-style bus with deep
    // windows and a roof air-conditioner. Length, width and axles are the tuning's
    // (assets/vehicles/bus_types.json, named by the bus prefabs).
    BusShape s;
    switch ((bus_type >= 1 && bus_type <= 8) ? bus_type : 1) {
        case 1:  // Classic school bus
            s.length = 10.4f, s.width = 2.45f, s.height = 3.0f, s.nose = 1.6f;
            s.axle_z = {3.5f, -2.6f, 0.0f};
            break;
        case 2:  // Shuttle: a cutaway van
            s.length = 7.6f, s.width = 2.2f, s.height = 2.9f, s.nose = 1.2f;
            s.axle_z = {2.5f, -1.9f, 0.0f};
            s.cab_drop = 0.6f, s.stripes = 1, s.white_roof = true;
            break;
        case 3:  // Flat-front bus
            s.length = 11.0f, s.width = 2.5f, s.height = 3.1f, s.nose = 0.0f;
            s.axle_z = {4.1f, -2.3f, 0.0f};
            s.crossing_arm = true;
            break;
        case 4:  // Short school bus
            s.length = 8.4f, s.width = 2.3f, s.height = 2.95f, s.nose = 1.3f;
            s.axle_z = {2.8f, -2.0f, 0.0f};
            s.stripes = 3, s.roof_hatches = true;
            break;
        case 5:  // Tri-axle heavy bus
            s.length = 14.2f, s.width = 2.55f, s.height = 3.2f, s.nose = 1.8f, s.axles = 3;
            s.axle_z = {4.6f, -2.9f, -4.3f};
            s.stripes = 3, s.roof_hatches = true;
            break;
        case 6:  // Minibus
            s.length = 6.8f, s.width = 2.0f, s.height = 2.6f, s.nose = 0.9f;
            s.axle_z = {2.2f, -1.6f, 0.0f};
            s.stripes = 1, s.window_height = 1.3f;
            break;
        case 7:  // Long school bus: engine at the back
            s.length = 12.8f, s.width = 2.55f, s.height = 3.3f, s.nose = 0.0f;
            s.axle_z = {4.4f, -2.9f, 0.0f};
            s.white_roof = true, s.rear_engine = true, s.roof_hatches = true;
            break;
        case 8:  // City bus
            s.length = 12.0f, s.width = 2.55f, s.height = 3.4f, s.nose = 0.0f;
            s.axle_z = {3.6f, -2.4f, 0.0f};
            s.stripes = 1, s.window_height = 1.45f, s.roof_unit = true, s.white_roof = true;
            break;
    }
    // The driver's eyes: on the driver's side, a metre behind the windscreen, a little
    // above the dashboard (whose top is the windscreen's lower edge).
    const float r = wheel_radius(s);
    const float floor_y = r * 0.9f;
    const float body_h = std::max(s.height, 1.8f) - floor_y;
    const float drop = std::clamp(s.cab_drop, 0.0f, body_h * 0.3f);
    const float sill = window_band(s, floor_y, body_h).bottom - (drop > 0.0f ? drop * 0.5f : 0.0f);
    s.driver_eye = {s.width * 0.25f, sill + 0.5f, s.length * 0.5f - s.nose - 1.55f};
    return s;
}

std::vector<float> bus_axles(const BusShape& s) {
    const int count = std::clamp(s.axles, 2, 3);
    if (s.axle_z[0] != 0.0f || s.axle_z[1] != 0.0f) {
        return {s.axle_z.begin(), s.axle_z.begin() + count};
    }
    const float L = std::max(s.length, 4.0f);
    const float r = wheel_radius(s);
    const float front = L * 0.5f;
    const float cabin_front = front - std::clamp(s.nose, 0.0f, L * 0.3f);
    std::vector<float> axles{std::min(cabin_front + s.nose * 0.45f, front - r - 0.35f),
                             -front + r + 1.4f};
    if (count >= 3) axles.push_back(axles.back() + 2.0f * r + 0.15f);
    return axles;
}

std::vector<ModelPart> make_school_bus(const BusShape& shape) {
    std::vector<ModelPart> parts;
    add_bus(parts, shape);
    return parts;
}

std::pair<glm::vec3, glm::vec3> model_bounds(const CompositeModel& model) {
    glm::vec3 lo(std::numeric_limits<float>::max());
    glm::vec3 hi(std::numeric_limits<float>::lowest());
    for (const ModelPart& p : model.parts) {
        // Unit primitives fit in [-0.5, 0.5]^3, except the capsule which is 2 tall; a loaded
        // mesh carries its own bounds.
        const float half_y = p.primitive == Primitive::capsule ? 1.0f : 0.5f;
        const glm::vec3 a = p.mesh >= 0 ? p.mesh_min : glm::vec3(-0.5f, -half_y, -0.5f);
        const glm::vec3 b = p.mesh >= 0 ? p.mesh_max : glm::vec3(0.5f, half_y, 0.5f);
        for (int corner = 0; corner < 8; ++corner) {
            const glm::vec3 c{(corner & 1) ? b.x : a.x, (corner & 2) ? b.y : a.y,
                              (corner & 4) ? b.z : a.z};
            const glm::vec3 w = glm::vec3(p.local * glm::vec4(c, 1.0f));
            lo = glm::min(lo, w);
            hi = glm::max(hi, w);
        }
    }
    return {lo, hi};
}

ModelLibrary::ModelLibrary() {
    add("school_bus", CompositeModel{make_school_bus(bus_shape(1))});
    for (int type = 1; type <= 8; ++type) {
        add("school_bus_" + std::to_string(type), CompositeModel{make_school_bus(bus_shape(type))});
    }
    add("wheel", wheel_model());
    add("child", person_model(1.2f, vec4(0.85f, 0.2f, 0.2f, 1.0f), vec4(0.2f, 0.25f, 0.45f, 1.0f),
                              true, false));
    // Children: "child_<look>_stand", "child_<look>_sit", "child_<look>_walk0" .. "walk7".
    for (std::size_t look = 0; look < kChildStyles.size(); ++look) {
        const std::string base = "child_" + std::to_string(look) + "_";
        add(base + "stand", child_model(kChildStyles[look], ChildPose::stand, 0));
        add(base + "sit", child_model(kChildStyles[look], ChildPose::sit, 0));
        for (int step = 0; step < 8; ++step)
            add(base + "walk" + std::to_string(step),
                child_model(kChildStyles[look], ChildPose::walk, step));
    }
    add("driver", person_model(1.78f, vec4(0.2f, 0.35f, 0.65f, 1.0f),
                               vec4(0.15f, 0.15f, 0.2f, 1.0f), false, true));
    add("bird", bird_model());
    add("tree", tree_model());
    add("house", house_model());
    add("bus_stop", bus_stop_model());
    add("cone", cone_model());
}

void ModelLibrary::add(std::string name, CompositeModel model) {
    from_file_.erase(name);
    // A far version replaced by hand is no longer linked to its near one.
    if (const CompositeModel* replaced = find(name)) {
        for (auto& [other, m] : models_) {
            if (m.far == replaced) m.far = nullptr;
        }
    }
    models_[std::move(name)] = std::move(model);
}

const CompositeModel* ModelLibrary::find(std::string_view name) const {
    const auto it = models_.find(name);
    return it == models_.end() ? nullptr : &it->second;
}

std::vector<std::string> ModelLibrary::names() const {
    std::vector<std::string> out;
    out.reserve(models_.size() + waiting_.size());
    for (const auto& [name, model] : models_) out.push_back(name);
    for (const auto& [name, path] : waiting_) {
        if (!models_.count(name)) out.push_back(name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

const std::vector<std::string> kFileModels{
    "school_bus",   "school_bus_1", "school_bus_2", "school_bus_3", "school_bus_4",
    "school_bus_5", "school_bus_6", "school_bus_7", "school_bus_8", "child",
    "child_0",      "child_1",      "child_2",      "child_3",      "child_4",
    "child_5",      "driver",       "tree",         "house",        "bus_stop"};

namespace {

// FNV-1a over the bytes of the mesh's vertices and indices.
std::size_t mesh_hash(const MeshData& mesh) {
    std::uint64_t h = 1469598103934665603ull;
    auto eat = [&h](const void* data, std::size_t bytes) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 1099511628211ull;
    };
    eat(mesh.vertices.data(), mesh.vertices.size() * sizeof(MeshVertex));
    eat(mesh.indices.data(), mesh.indices.size() * sizeof(std::uint32_t));
    return static_cast<std::size_t>(h);
}

bool same_mesh(const MeshData& a, const MeshData& b) {
    return a.vertices.size() == b.vertices.size() && a.indices == b.indices &&
           std::memcmp(a.vertices.data(), b.vertices.data(),
                       a.vertices.size() * sizeof(MeshVertex)) == 0;
}

}  // namespace

int ModelLibrary::add_mesh(MeshData mesh) {
    const std::size_t hash = mesh_hash(mesh);
    const auto [first, last] = mesh_by_hash_.equal_range(hash);
    for (auto it = first; it != last; ++it) {
        if (same_mesh(meshes_[static_cast<std::size_t>(it->second)], mesh)) return it->second;
    }
    float radius = 0.0f;
    for (const MeshVertex& v : mesh.vertices) radius = std::max(radius, glm::length(v.position));
    meshes_.push_back(std::move(mesh));
    mesh_radii_.push_back(radius);
    const int index = static_cast<int>(meshes_.size()) - 1;
    mesh_by_hash_.emplace(hash, index);
    return index;
}

float ModelLibrary::mesh_radius(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < mesh_radii_.size()
               ? mesh_radii_[static_cast<std::size_t>(index)]
               : 0.0f;
}

bool ModelLibrary::from_file(std::string_view name) const {
    return from_file_.find(name) != from_file_.end();
}

bool ModelLibrary::load_file(const std::string& name, const std::filesystem::path& path, Log& log) {
    const GltfLimits limits;
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    std::string error;
    std::vector<std::uint8_t> bytes;
    if (ec) {
        error = "cannot read it (" + ec.message() + ")";
    } else if (size > limits.max_file_bytes) {
        error = "file of " + std::to_string(size) + " bytes is over the cap of " +
                std::to_string(limits.max_file_bytes);
    } else {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!in && !in.eof()) error = "cannot read it";
    }
    std::optional<GltfModel> loaded;
    if (error.empty()) loaded = parse_glb(bytes, error, limits);
    if (!loaded) {
        log.errorf("models: {} is broken ({}); drawing the built-in {}", path.filename().string(),
                   error, models_.count(name) ? name : std::string("placeholder"));
        return false;
    }
    CompositeModel model;
    std::vector<int> ids;
    for (MeshData& mesh : loaded->meshes) ids.push_back(add_mesh(std::move(mesh)));
    for (GltfPart& p : loaded->parts) {
        ModelPart part;
        part.mesh = ids[static_cast<std::size_t>(p.mesh)];
        part.local = p.local;
        part.colour = p.colour;
        part.paintable = p.paintable;
        part.paint_group = p.paint_group;
        part.unlit = p.unlit;
        part.node = std::move(p.node);
        part.pivot = glm::vec3(p.local[3]);
        glm::vec3 lo(std::numeric_limits<float>::max());
        glm::vec3 hi(std::numeric_limits<float>::lowest());
        for (const MeshVertex& v : meshes_[static_cast<std::size_t>(part.mesh)].vertices) {
            lo = glm::min(lo, v.position);
            hi = glm::max(hi, v.position);
        }
        if (lo.x > hi.x) lo = hi = glm::vec3(0.0f);
        part.mesh_min = lo;
        part.mesh_max = hi;
        model.parts.push_back(std::move(part));
    }
    models_[name] = std::move(model);
    from_file_[name] = true;
    link_far_versions(name);
    return true;
}

// Links `name` and its far version (`name`_far) when both came from files: the far one is
// drawn beyond 20 times the model's radius (a tree about 60 m away, a house 110 m).
void ModelLibrary::link_far_versions(const std::string& name) {
    constexpr std::string_view kFar = "_far";
    const bool is_far = name.size() > kFar.size() && name.ends_with(kFar);
    const std::string near_name = is_far ? name.substr(0, name.size() - kFar.size()) : name;
    const std::string far_name = near_name + std::string(kFar);
    if (!is_far) use(far_name);  // read it now if it is waiting
    const auto near_it = models_.find(near_name);
    const auto far_it = models_.find(far_name);
    if (near_it == models_.end() || far_it == models_.end() || !from_file(near_name) ||
        !from_file(far_name)) {
        return;
    }
    const auto [lo, hi] = model_bounds(near_it->second);
    near_it->second.far = &far_it->second;
    near_it->second.far_distance = 20.0f * 0.5f * glm::length(hi - lo);
}

// The .glb files of `folder`, sorted; logs the expected models without a file.
std::vector<std::filesystem::path> ModelLibrary::list_files(const std::filesystem::path& folder,
                                                            Log& log) const {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (it->path().extension() == ".glb") files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    std::string missing;
    for (const std::string& name : kFileModels) {
        const bool found = std::any_of(files.begin(), files.end(),
                                       [&](const auto& f) { return f.stem() == name; });
        if (!found) missing += (missing.empty() ? "" : ", ") + name + ".glb";
    }
    if (!missing.empty()) {
        log.errorf("models: {} missing in {}; drawing the built-in models", missing,
                   folder.filename().string());
    }
    return files;
}

int ModelLibrary::load_directory(const std::filesystem::path& folder, Log& log) {
    int loaded = 0;
    for (const std::filesystem::path& file : list_files(folder, log)) {
        waiting_.erase(file.stem().string());
        if (load_file(file.stem().string(), file, log)) ++loaded;
    }
    return loaded;
}

void ModelLibrary::load_directory_on_use(const std::filesystem::path& folder, Log& log) {
    waiting_log_ = &log;
    for (const std::filesystem::path& file : list_files(folder, log)) {
        waiting_[file.stem().string()] = file;
    }
}

const CompositeModel* ModelLibrary::use(std::string_view name) {
    if (const auto it = waiting_.find(name); it != waiting_.end()) {
        const std::filesystem::path path = it->second;
        const std::string key(name);
        waiting_.erase(it);
        if (waiting_log_) load_file(key, path, *waiting_log_);
    }
    return find(name);
}

}  // namespace mr::desktop
