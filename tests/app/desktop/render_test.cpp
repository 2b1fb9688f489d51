// Render tests: frames built by hand, drawn in a real GL window (Xvfb when headless), read
// back and checked pixel by pixel. Screenshots land in the test's temp folder and in
// MR_SCREENSHOT_DIR when that is set.

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "app/desktop/display_fixture.h"
#include "app/desktop/models.h"
#include "app/desktop/text.h"
#include "platform/data_picture.h"

namespace mr::desktop {
namespace {

using testing::DisplayTest;
using testing::near_colour;

// ---- scene helpers --------------------------------------------------------------------

MeshInstance primitive(Primitive kind, glm::vec3 position, glm::vec3 size, glm::vec4 colour,
                       std::string texture = {}) {
    MeshInstance m;
    m.primitive = kind;
    // The matrix scales first and translates second, so the position is in world units and is not
    // multiplied by the size.
    m.world = glm::scale(glm::translate(glm::mat4(1.0f), position), size);
    m.material.base_colour = colour;
    m.material.texture = std::move(texture);
    return m;
}

MeshInstance model(const std::string& name, glm::vec3 position, float yaw_degrees = 0.0f) {
    MeshInstance m;
    m.primitive = Primitive::model;
    m.model = name;
    // The model turns about its own origin before it is moved. A yaw of 90 degrees swings its +Z
    // side round to +X.
    m.world = glm::rotate(glm::translate(glm::mat4(1.0f), position), glm::radians(yaw_degrees),
                          glm::vec3(0, 1, 0));
    return m;
}

// Ground, a bus at the origin facing +Z, and scenery around it (no yellow besides the bus).
FrameDescription bus_scene(const Camera& camera, glm::vec4 paint) {
    FrameDescription frame;
    frame.camera = camera;
    MeshInstance ground =
        primitive(Primitive::plane, {0, 0, 0}, {200, 1, 200}, glm::vec4(1), "gen:grass");
    ground.material.texture_repeat = {40, 40};
    ground.material.casts_shadow = false;
    frame.meshes.push_back(ground);
    // The road slab is 0.02 high and placed at y 0.01, so its top lies just above the grass plane
    // at y 0 and the two surfaces do not compete for the same depth.
    frame.meshes.push_back(
        primitive(Primitive::box, {0, 0.01f, 0}, {7, 0.02f, 200}, {0.3f, 0.3f, 0.32f, 1}));
    MeshInstance bus = model("school_bus", {0, 0, 0});
    // A paint with alpha 0 leaves the model its own yellow, which is what the unpainted cases
    // pass; the red case passes alpha 1.
    bus.material.paint = paint;
    frame.meshes.push_back(bus);
    // The scenery lines both sides of the road, the right row shifted by 4 units. Anything added
    // here must fail is_yellow from the cameras in use, since the bus test expects no yellow at
    // all away from the bus.
    for (float z : {-30.0f, -18.0f, -6.0f, 8.0f}) {
        frame.meshes.push_back(model("tree", {-9, 0, z}));
        frame.meshes.push_back(model("tree", {10, 0, z - 4}));
    }
    frame.meshes.push_back(model("house", {-22, 0, -20}, 90.0f));
    frame.meshes.push_back(model("house", {24, 0, -34}, -90.0f));
    frame.meshes.push_back(model("bus_stop", {-5, 0, 14}, 90.0f));
    frame.meshes.push_back(model("child", {-4.2f, 0, 12.5f}, 90.0f));
    frame.meshes.push_back(model("driver", {-2.4f, 0, 3.0f}, 90.0f));
    for (float z : {-10.0f, -13.0f}) frame.meshes.push_back(model("cone", {2.5f, 0, z}));
    return frame;
}

// Screen box of a model instance: its model bounds projected (min x, min y, max x, max y).
glm::vec4 screen_box(const Camera& camera, const CompositeModel& m, const glm::mat4& world,
                     glm::ivec2 size) {
    // The box comes from the eight corners of the model's bounds, so it encloses the silhouette
    // loosely. The depth in p.z is not looked at, so the result means something only while the
    // corners lie in front of the camera.
    const auto [lo, hi] = model_bounds(m);
    // The box starts inside out, with minima above and maxima below any real pixel, so the first
    // corner replaces all four values.
    glm::vec4 box{1e9f, 1e9f, -1e9f, -1e9f};
    for (int corner = 0; corner < 8; ++corner) {
        // The three low bits of the counter choose the high or low end on each axis. Corner 5,
        // binary 101, is hi.x, lo.y, hi.z.
        const glm::vec3 c{(corner & 1) ? hi.x : lo.x, (corner & 2) ? hi.y : lo.y,
                          (corner & 4) ? hi.z : lo.z};
        const glm::vec3 p = project_to_window(camera, glm::vec3(world * glm::vec4(c, 1)), size);
        box = {std::min(box.x, p.x), std::min(box.y, p.y), std::max(box.z, p.x),
               std::max(box.w, p.y)};
    }
    return box;
}

// Bus yellow, lit or in shade; excludes orange cones, amber lamps, brown trunks and skin.
bool is_yellow(const std::uint8_t* p) {
    // Green and blue are judged relative to red, so a surface in shade still passes while its red
    // stays above 110. A pixel of 200, 150, 20 passes, as 150 is above 120 and 20 below 40; an
    // orange of 255, 120, 0 fails, as 120 is not above 153.
    return p[0] > 110 && p[1] > p[0] * 0.6f && p[2] < p[0] * 0.2f;
}
bool is_red(const std::uint8_t* p) {
    // No pixel can be both red and yellow: red needs green below 60, while yellow needs green
    // above 0.6 times a red of more than 110, which is over 66.
    return p[0] > 110 && p[1] < 60 && p[2] < 60;
}

// inside_total counts the box's pixels whether they pass or not, so callers can turn inside into a
// share. Passing pixels in the margin around the box are in none of the three counts.
struct Counts {
    int inside = 0;
    int inside_total = 0;
    int outside = 0;
};

// Pixels passing `test` inside `box` and outside it grown by `margin` pixels.
template <typename Test>
Counts count_pixels(const Image& image, glm::vec4 box, float margin, Test test) {
    Counts c;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const bool in_box = x >= box.x && x <= box.z && y >= box.y && y <= box.w;
            // The margin forgives smoothed or rounded edges just beyond the projected box. With a
            // box starting at x 300 and a margin of 6, a hit at 296 is ignored and one at 293
            // counts as outside.
            const bool near_box = x >= box.x - margin && x <= box.z + margin &&
                                  y >= box.y - margin && y <= box.w + margin;
            const bool hit = test(image.at(x, y));
            if (in_box) {
                ++c.inside_total;
                if (hit) ++c.inside;
            } else if (!near_box && hit) {
                ++c.outside;
            }
        }
    }
    return c;
}

// ---- 3D ---------------------------------------------------------------------------------

struct BusCase {
    const char* name;
    glm::vec3 eye;
    glm::vec3 target;
    // Alpha 0 means no repaint, and alpha above 0 makes the test look for red instead of yellow.
    glm::vec4 paint;
    // When false, the case expects a picture without yellow and skips the checks on the box, sky
    // and ground.
    bool bus_in_view;
};
// Test output names the case.
void PrintTo(const BusCase& c, std::ostream* os) {
    *os << c.name;
}

class BusSceneTest : public DisplayTest, public ::testing::WithParamInterface<BusCase> {};

// The expected place of the bus is computed from its model bounds and the same camera that drew
// the frame. A renderer that placed, turned or projected the model differently would put yellow
// outside that box or leave too little paint in it.
TEST_P(BusSceneTest, BusPaintShowsWhereTheBusProjects) {
    const BusCase& c = GetParam();
    const Camera camera = camera_looking_at(c.eye, c.target, 55.0f);
    const FrameDescription frame = bus_scene(camera, c.paint);
    const Image image = draw_and_capture(frame, std::string("bus_") + c.name);
    ASSERT_EQ(image.width, 1280);
    ASSERT_EQ(image.height, 800);

    const CompositeModel* bus = renderer_->models().find("school_bus");
    ASSERT_NE(bus, nullptr);
    // The identity matrix stands for the bus's place in bus_scene, the origin without a turn. If
    // the bus is moved there, this matrix has to follow.
    const glm::vec4 box = screen_box(camera, *bus, glm::mat4(1.0f), {image.width, image.height});
    const Counts yellow = count_pixels(image, box, 6.0f, is_yellow);
    const Counts red = count_pixels(image, box, 6.0f, is_red);
    const bool painted_red = c.paint.a > 0.0f;
    // This case must leave before the box is measured, because corners behind the camera do not
    // project to a usable box.
    if (!c.bus_in_view) {
        EXPECT_EQ(yellow.inside + yellow.outside, 0) << "yellow with the bus behind the camera";
        return;
    }
    ASSERT_GT(box.z - box.x, 100.0f) << "bus should cover a good part of the screen";
    // The body is most of the bus's silhouette; lit sides read as yellow (or red paint).
    const Counts& body = painted_red ? red : yellow;
    // The threshold is a share of the box, not a fixed count, so it fits near and far views alike.
    // A box of 300 by 240 pixels holds 72000, and more than 12000 of them must show the paint.
    EXPECT_GT(body.inside, body.inside_total / 6) << "paint inside the bus's screen box";
    EXPECT_EQ(yellow.outside, 0) << "yellow outside the bus's screen box";
    if (painted_red) {
        // Fewer than one pixel in a hundred of the box may still read as yellow, which would not
        // hold if the paint were merely blended over the original colour.
        EXPECT_LT(yellow.inside, yellow.inside_total / 100) << "paint replaced the yellow";
    }

    // Sky above the horizon, ground below the bus.
    EXPECT_TRUE(near_colour(image.at(image.width / 2, 2), 140, 191, 242, 12));
    // This point, ten pixels in from the bottom right corner, shows grass in the views that reach
    // this line. Comparing channels with one another keeps the check independent of how brightly
    // the grass is lit.
    const std::uint8_t* ground = image.at(image.width - 10, image.height - 10);
    EXPECT_GT(ground[1], ground[0]) << "grass is green";
    EXPECT_GT(ground[1], ground[2]);
}

// looking_away uses the eye of front_quarter but looks along (21, -2.6, 36), while the bus lies
// towards (-9, -4, -14); the dot product is negative, so the bus is behind the camera. The
// function at the end turns the case name into the test name, so names must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Views, BusSceneTest,
    ::testing::Values(BusCase{"front_quarter", {9, 4, 14}, {0, 1.4f, 0}, {0, 0, 0, 0}, true},
                      BusCase{"door_side_shade", {-14, 3, 1}, {0, 1.4f, 0}, {0, 0, 0, 0}, true},
                      BusCase{"driver_side", {14, 3, 1}, {0, 1.4f, 0}, {0, 0, 0, 0}, true},
                      BusCase{
                          "painted_red", {9, 4, 14}, {0, 1.4f, 0}, {0.8f, 0.05f, 0.05f, 1}, true},
                      BusCase{"looking_away", {9, 4, 14}, {30, 1.4f, 50}, {0, 0, 0, 0}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The eight buses in two rows, seen from ahead and to the side: a contact sheet in the
// test's folder to look at, and each bus drawn in its own place (no placeholder).
TEST_F(DisplayTest, ContactSheetOfTheEightBuses) {
    FrameDescription sheet;
    sheet.camera = camera_looking_at({-30, 26, 34}, {0, 0, 0}, 40.0f);
    sheet.clear_colour = {0.85f, 0.88f, 0.92f, 1};
    sheet.meshes.push_back(
        primitive(Primitive::plane, {0, 0, 0}, {200, 1, 200}, {0.55f, 0.6f, 0.55f, 1}));
    std::vector<glm::vec3> places;
    for (int n = 1; n <= 8; ++n) {
        // Buses 1 to 4 stand at x -15, -5, 5 and 15 in the row at z 9, and buses 5 to 8 repeat
        // those x values at z -9.
        const glm::vec3 at{-15.0f + 10.0f * static_cast<float>((n - 1) % 4), 0,
                           n <= 4 ? 9.0f : -9.0f};
        places.push_back(at);
        sheet.meshes.push_back(model("school_bus_" + std::to_string(n), at, -20.0f));
    }
    const Image img = draw_and_capture(sheet, "bus_contact_sheet");
    for (int n = 1; n <= 8; ++n) {
        // The sample point is raised 1.5 units so that it falls on the body of the bus and not on
        // the ground between the wheels.
        const glm::vec3 at = places[static_cast<std::size_t>(n - 1)] + glm::vec3(0, 1.5f, 0);
        const glm::vec3 p = project_to_window(sheet.camera, at, {img.width, img.height});
        ASSERT_GT(p.z, 0.0f);
        int yellow = 0;
        // A grid of 21 by 21 samples, three pixels apart, covers the area around the projected
        // point. More than five yellow ones are enough, since windows and gaps may take up many of
        // the samples.
        for (int dy = -30; dy <= 30; dy += 3) {
            for (int dx = -30; dx <= 30; dx += 3) {
                // Clamping keeps the samples inside the image when a bus stands near the edge of
                // the picture; at would otherwise be asked for pixels that do not exist.
                const auto* px = img.at(std::clamp(static_cast<int>(p.x) + dx, 0, img.width - 1),
                                        std::clamp(static_cast<int>(p.y) + dy, 0, img.height - 1));
                if (px[0] > 150 && px[1] > 110 && px[2] < 90) ++yellow;
                EXPECT_FALSE(near_colour(px, 255, 0, 255, 30)) << "bus " << n;
            }
        }
        EXPECT_GT(yellow, 5) << "bus " << n << " is not where it was put";
    }
}

TEST_F(DisplayTest, EveryBuiltInModelDrawsWithoutPlaceholder) {
    // Each model alone in front of the camera: something other than sky appears, and the
    // magenta of an unknown model never does.
    for (const std::string& name : renderer_->models().names()) {
        FrameDescription frame;
        const CompositeModel* m = renderer_->models().use(name);
        ASSERT_TRUE(m) << name;
        const auto [lo, hi] = model_bounds(*m);
        const float extent = glm::length(hi - lo);
        // The camera stands back in proportion to the model, about 1.32 times its bounding
        // diagonal from the centre, so a small prop and a house fill a similar part of the frame.
        // A diagonal of 10 units gives a distance of about 13.2.
        frame.camera = camera_looking_at(glm::vec3(0.7f, 0.5f, 1.0f) * extent + (lo + hi) * 0.5f,
                                         (lo + hi) * 0.5f);
        frame.meshes.push_back(model(name, {0, 0, 0}));
        const Image image = draw_and_capture(frame, "model_" + name);
        int drawn = 0;
        int magenta = 0;
        // Looking at every second pixel both ways gives 256000 samples of the 1280 by 800 picture,
        // so the 2000 asked for below stand for roughly 8000 pixels.
        for (int y = 0; y < image.height; y += 2) {
            for (int x = 0; x < image.width; x += 2) {
                const std::uint8_t* p = image.at(x, y);
                // The frame sets no clear colour, so pixels that nothing covers are expected to
                // keep the sky colour; whatever differs from it was drawn.
                if (!near_colour(p, 140, 191, 242, 6)) ++drawn;
                if (near_colour(p, 255, 0, 255, 10)) ++magenta;
            }
        }
        EXPECT_GT(drawn, 2000) << name;
        EXPECT_EQ(magenta, 0) << name;
    }
}

TEST_F(DisplayTest, UnknownModelAndMissingTextureShowMagentaAndLogOnce) {
    FrameDescription frame;
    frame.camera = camera_looking_at({0, 1, 5}, {0, 0.5f, 0});
    frame.meshes.push_back(model("no_such_model", {-1, 0, 0}));
    // The scale is multiplied on the right, so it acts about the model's own origin and the
    // instance stays at x -1.
    frame.meshes.back().world = glm::scale(frame.meshes.back().world, glm::vec3(1.2f));
    frame.meshes.push_back(primitive(Primitive::box, {1.2f, 0.5f, 0}, {1, 1, 1}, glm::vec4(1),
                                     "textures/missing.png"));
    // Drawing the same frame three times is what gives the log check its meaning: a message
    // written on every draw would appear three times instead of once.
    for (int i = 0; i < 3; ++i) draw_and_capture(frame, "placeholders");
    const Image image = renderer_->read_pixels();
    int magenta = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x)
            magenta += near_colour(image.at(x, y), 255, 0, 255, 40) ? 1 : 0;
    }
    EXPECT_GT(magenta, 1000);
    int model_lines = 0;
    int texture_lines = 0;
    // Lines are matched by the missing name, so unrelated messages in the log do not affect the
    // two counts.
    for (const LogLine& line : log_.lines()) {
        model_lines += line.text.find("no_such_model") != std::string::npos ? 1 : 0;
        texture_lines += line.text.find("missing.png") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(model_lines, 1);
    EXPECT_EQ(texture_lines, 1);
}

// A node pose moves only the parts of its node, about the node's pivot, and the moving
// part is still one instance of its mesh (the draw calls stay as they were). A model the
// renderer does not know draws its fallback, as built, without a word in the log.
TEST_F(DisplayTest, NodePosesMoveTheirPartsAndAnUnknownModelDrawsItsFallback) {
    // The test model is two red boxes with a gap between them, centred at x -1 and x 1. Only the
    // second belongs to a node, so a pose on that node must leave the first where it is.
    CompositeModel lid;
    ModelPart fixed;
    fixed.primitive = Primitive::box;
    fixed.local = glm::translate(glm::mat4(1.0f), {-1.0f, 0.5f, 0.0f});
    fixed.colour = {0.9f, 0.1f, 0.1f, 1};
    // Copying the first part gives both the same primitive and colour, which leaves position and
    // node as the only differences.
    ModelPart moving = fixed;
    moving.local = glm::translate(glm::mat4(1.0f), {1.0f, 0.5f, 0.0f});
    moving.node = "lid";
    moving.pivot = {0.0f, 0.5f, 0.0f};  // half a turn about Y puts it where `fixed` is, behind
    lid.parts = {fixed, moving};
    renderer_->models().add("test_lid", lid);

    FrameDescription frame;
    frame.camera = camera_looking_at({0, 0.5f, 6}, {0, 0.5f, 0});
    frame.meshes.push_back(model("test_lid", {0, 0, 0}));
    const glm::ivec2 size{1280, 800};
    // The world point is projected with the frame's own camera and a single pixel is read there.
    // There is no clamping, so the points passed in must project inside the 1280 by 800 window.
    auto red_at = [&](const Image& image, glm::vec3 world) {
        const glm::vec3 p = project_to_window(frame.camera, world, size);
        const std::uint8_t* px = image.at(static_cast<int>(p.x), static_cast<int>(p.y));
        return px[0] > 100 && px[1] < 70 && px[2] < 70;
    };
    Image image = draw_and_capture(frame, "lid_rest");
    // The count is taken at once after the resting frame, because the next draw replaces the
    // statistics; it is compared with the posed frame below.
    const int calls = renderer_->stats().draw_calls;
    EXPECT_TRUE(red_at(image, {1.0f, 0.5f, 0.5f}));
    // The boxes span x -1.5 to -0.5 and 0.5 to 1.5, so at x 0 the background shows between them.
    EXPECT_FALSE(red_at(image, {0.0f, 0.5f, 0.5f}));

    NodePose turn;
    turn.node = "lid";
    // Relative to its pivot the moving box is centred at (1, 0, 0), and the quarter turn takes
    // that to (0, 0, -1). With the pivot added back the centre is (0, 0.5, -1), and the offset
    // lifts it to (0, 2, -1). Its front face is then at z -0.5, the point checked below.
    turn.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));  // to -Z of the pivot
    turn.offset = {0.0f, 1.5f, 0.0f};
    frame.meshes[0].node_poses = {turn};
    image = draw_and_capture(frame, "lid_posed");
    EXPECT_FALSE(red_at(image, {1.0f, 0.5f, 0.5f})) << "moved away";
    EXPECT_TRUE(red_at(image, {0.0f, 2.0f, -0.5f})) << "turned about its pivot and lifted";
    EXPECT_TRUE(red_at(image, {-1.0f, 0.5f, 0.5f})) << "the other part stays";
    EXPECT_EQ(renderer_->stats().draw_calls, calls);

    // The pose set above is still on the instance, so this frame also shows that the fallback is
    // drawn at rest: red returns to x 1, where the posed lid had left a gap.
    frame.meshes[0].model = "test_lid_file_missing";
    frame.meshes[0].fallback_model = "test_lid";
    image = draw_and_capture(frame, "lid_fallback");
    EXPECT_TRUE(red_at(image, {1.0f, 0.5f, 0.5f})) << "the fallback as built, not posed";
    EXPECT_TRUE(red_at(image, {-1.0f, 0.5f, 0.5f}));
    for (const LogLine& line : log_.lines())
        EXPECT_EQ(line.text.find("test_lid_file_missing"), std::string::npos) << line.text;
}

// Picture names come from scene data: a name that leaves the asset folder is refused and
// drawn as the placeholder, even when a readable picture is there.
TEST_F(DisplayTest, TexturesOutsideTheAssetFolderAreRefused) {
    Image green;
    green.width = 4;
    green.height = 4;
    for (int i = 0; i < 16; ++i) green.pixels.insert(green.pixels.end(), {0, 200, 0, 255});
    const std::filesystem::path outside = output_dir() / "outside.png";
    // The picture has to exist and be valid, or the lack of green at the end would prove nothing
    // about the refusal.
    ASSERT_TRUE(write_png(outside, green));
    // One name is the absolute path and the other climbs out through parent steps before naming
    // the same file, so both ways of leaving a folder are tried.
    const std::string names[] = {outside.string(), "../../../../../../../.." + outside.string()};
    FrameDescription frame;
    // On black, green can come only from the picture itself, as the placeholder has no green to
    // speak of.
    frame.clear_colour = {0, 0, 0, 1};
    float x = 100;
    for (const std::string& name : names) {
        UiQuad q;
        q.rect = ReferenceRect{x, 200, 400, 400};
        q.texture = name;
        frame.ui.push_back(q);
        x += 600;
    }
    const Image image = draw_and_capture(frame, "outside_textures");
    int refused = 0;
    for (const LogLine& line : log_.lines()) {
        refused += line.text.find("is refused") != std::string::npos ? 1 : 0;
    }
    // One line for each of the two names shows that both were turned down as names, not just found
    // to be missing.
    EXPECT_EQ(refused, 2);
    int green_pixels = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int px = 0; px < image.width; ++px)
            green_pixels += near_colour(image.at(px, y), 0, 200, 0, 30) ? 1 : 0;
    }
    EXPECT_EQ(green_pixels, 0) << "the picture outside the assets was drawn";
}

// A picture of the data folder ("data:FILE", a downloaded image such as the house ad) is
// drawn when it is a plain file of the folder that passes the size gate; a file declaring more
// than 4096 pixels on a side, one that does not decode, and a name leaving the folder are not.
TEST_F(DisplayTest, PicturesOfTheDataFolderAreDrawnOnlyWhenTheyPassTheGate) {
    const std::filesystem::path data = output_dir() / "data";
    std::filesystem::create_directories(data);
    auto solid = [](int w, int h) {
        Image img;
        img.width = w;
        img.height = h;
        for (int i = 0; i < w * h; ++i) img.pixels.insert(img.pixels.end(), {0, 200, 0, 255});
        return img;
    };
    ASSERT_TRUE(write_png(data / "good.png", solid(4, 4)));
    // The picture is one pixel too wide but a single pixel high, so it is tiny in area and bytes.
    // Only a limit on the side can be what keeps it from being drawn.
    ASSERT_TRUE(write_png(data / "wide.png", solid(kDataPictureMaxSide + 1, 1)));
    ASSERT_TRUE(write_png(output_dir() / "outside.png", solid(4, 4)));
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the renderer reads it.
    std::ofstream(data / "broken.png") << "not a picture";
    // The data folder is handed over in the options when a renderer is created, so the fixture's
    // renderer is dropped and replaced. The new one goes into renderer_ because draw_and_capture
    // draws with it.
    renderer_.reset();
    RendererOptions options;
    options.data_root = data;
    renderer_ = Renderer::create(options, log_);
    ASSERT_TRUE(renderer_);
    struct Case {
        const char* picture;
        bool drawn;
    };
    const Case cases[] = {{"data:good.png", true},
                          {"data:wide.png", false},
                          {"data:broken.png", false},
                          {"data:../outside.png", false}};
    FrameDescription frame;
    frame.clear_colour = {0, 0, 0, 1};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        UiQuad q;
        // The quads start 310 pixels apart and are 280 wide: 40 to 320, 350 to 630, 660 to 940 and
        // 970 to 1250, with 30 pixels of background between neighbours.
        q.rect = ReferenceRect{40.0f + 310.0f * static_cast<float>(i), 300, 280, 200};
        q.texture = cases[i].picture;
        frame.ui.push_back(q);
    }
    const Image image = draw_and_capture(frame, "data_folder_pictures");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].picture);
        int green = 0;
        // The counted area stays ten pixels inside each quad, for the first one x 50 to 309 and y
        // 310 to 489, so a neighbour's picture cannot be counted by mistake.
        for (int y = 310; y < 490; ++y) {
            for (int x = 50 + 310 * static_cast<int>(i); x < 310 + 310 * static_cast<int>(i); ++x)
                green += near_colour(image.at(x, y), 0, 200, 0, 30) ? 1 : 0;
        }
        // Any green counts as drawn, so a refused picture must not leave a single green pixel in
        // its area.
        EXPECT_EQ(green > 0, cases[i].drawn) << green << " green pixels";
    }
}

TEST_F(DisplayTest, TextureRegisteredForAKeyDrawnMissingLeavesThePlaceholderAlone) {
    // Both keys draw the shared placeholder first; then the game registers one of them.
    const ReferenceRect missing{100, 200, 400, 400};
    // This key has no picture on the first draw and gets one later, while the other key stays
    // missing throughout.
    const ReferenceRect later{780, 200, 400, 400};
    FrameDescription frame;
    frame.clear_colour = {0, 0, 0, 1};
    for (const auto& [rect, key] : {std::pair{missing, "textures/no_such_picture.png"},
                                    std::pair{later, "gen:bus_stop_ad"}}) {
        UiQuad q;
        q.rect = rect;
        q.texture = key;
        frame.ui.push_back(q);
    }
    // This draw must come before the registration: it is what ties both keys to the one shared
    // placeholder texture.
    draw_and_capture(frame, "before_register");
    Image green;
    green.width = 4;
    green.height = 4;
    for (int i = 0; i < 16; ++i) green.pixels.insert(green.pixels.end(), {0, 200, 0, 255});
    // Registering replaces what the key stood for. If that freed the old texture, the placeholder
    // still in use by the other key would go with it.
    renderer_->register_texture("gen:bus_stop_ad", green);
    // A texture made afterwards may take a deleted name: make one, as a loaded file would.
    renderer_->register_texture("gen:other_ad", green);
    const Image image = draw_and_capture(frame, "after_register");
    int magenta = 0;
    int not_placeholder = 0;
    // The area is the first quad shrunk by ten pixels on each side, 380 by 380 or 144400 pixels. A
    // checker should be about half magenta, and more than a quarter, 36100, is required.
    for (int y = 210; y < 590; ++y) {
        for (int x = 110; x < 490; ++x) {
            const std::uint8_t* p = image.at(x, y);
            // The placeholder is a checker of magenta and a dark purple: green never shows.
            if (near_colour(p, 255, 0, 255, 40)) ++magenta;
            if (p[1] > 40) ++not_placeholder;
        }
    }
    EXPECT_GT(magenta, 380 * 380 / 4);
    EXPECT_EQ(not_placeholder, 0);
    // The point (980, 400) is the centre of the second quad, which must now show the registered
    // green instead of the placeholder.
    EXPECT_TRUE(near_colour(image.at(980, 400), 0, 200, 0, 4));
}

// ---- interface quads ------------------------------------------------------------------

struct QuadProbe {
    const char* name;
    // The items are drawn in list order, which the later_on_top case relies on.
    std::vector<UiItem> items;
    glm::ivec2 point;     // window pixel, y down
    glm::ivec3 expected;  // RGB
};
// Test output names the case.
void PrintTo(const QuadProbe& c, std::ostream* os) {
    *os << c.name;
}

class QuadTest : public DisplayTest, public ::testing::WithParamInterface<QuadProbe> {};

UiQuad quad(ReferenceRect rect, glm::vec4 colour, float fill = 1.0f, float alpha = 1.0f) {
    UiQuad q;
    q.rect = rect;
    q.colour = colour;
    q.fill = fill;
    q.alpha = alpha;
    return q;
}

TEST_P(QuadTest, PixelMatches) {
    const QuadProbe& probe = GetParam();
    FrameDescription frame;
    frame.clear_colour = {0, 0, 0, 1};
    frame.ui = probe.items;
    const Image image = draw_and_capture(frame, std::string("quad_") + probe.name);
    const std::uint8_t* p = image.at(probe.point.x, probe.point.y);
    EXPECT_TRUE(near_colour(p, probe.expected.r, probe.expected.g, probe.expected.b, 6))
        << "got " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
}

const glm::vec4 kRed{1, 0, 0, 1};
const glm::vec4 kBlue{0, 0, 1, 1};

// The half-filled quad starts at x 100 and is 400 wide, so its fill ends at 300; the probes at 290
// and 310 sit on either side. A ScreenTexture measures y from the bottom: 50 high at y 0, it
// covers window rows 750 to 799, hence colour at row 775 and none at row 25.
INSTANTIATE_TEST_SUITE_P(
    Probes, QuadTest,
    ::testing::Values(
        QuadProbe{"fill_inside", {quad({100, 100, 400, 100}, kRed, 0.5f)}, {290, 150}, {255, 0, 0}},
        QuadProbe{"fill_beyond", {quad({100, 100, 400, 100}, kRed, 0.5f)}, {310, 150}, {0, 0, 0}},
        QuadProbe{
            "alpha_half", {quad({0, 0, 1280, 800}, kRed, 1.0f, 0.5f)}, {640, 400}, {128, 0, 0}},
        QuadProbe{
            "colour_alpha", {quad({0, 0, 1280, 800}, {0, 1, 0, 0.25f})}, {640, 400}, {0, 64, 0}},
        QuadProbe{"later_on_top",
                  {quad({0, 0, 640, 400}, kRed), quad({0, 0, 640, 400}, kBlue)},
                  {100, 100},
                  {0, 0, 255}},
        QuadProbe{"rotated_corner_empty",
                  {[] {
                      UiQuad q = quad({500, 300, 200, 200}, kRed);
                      // The quad turns about its centre (600, 400), and its corners then reach
                      // about 141 pixels along the axes. The probe is 95 away on both axes, 190 in
                      // sum, so it falls outside, though it lies inside the unrotated square.
                      q.rotation_degrees = 45.0f;
                      return q;
                  }()},
                  {505, 305},
                  {0, 0, 0}},
        QuadProbe{"rotated_tip",
                  {[] {
                      UiQuad q = quad({500, 300, 200, 200}, kRed);
                      // Here the probe is 95 pixels straight above the centre, within the 141 that
                      // the upturned corner reaches.
                      q.rotation_degrees = 45.0f;
                      return q;
                  }()},
                  {600, 305},
                  {255, 0, 0}},
        QuadProbe{"screen_texture_bottom_left",
                  {ScreenTexture{0, 0, 100, 50, "gen:white", kBlue}},
                  {50, 775},
                  {0, 0, 255}},
        QuadProbe{"screen_texture_not_top",
                  {ScreenTexture{0, 0, 100, 50, "gen:white", kBlue}},
                  {50, 25},
                  {0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DisplayTest, AWindowOfAnotherShapeShowsTheLayoutBetweenBars) {
    window_->set_size(640, 600);
    // A window system may apply the new size a little later, so events are polled up to 20 times
    // until it arrives. The assertion after the loop stops the test if it never does.
    for (int i = 0; i < 20 && window_->drawable_size() != glm::ivec2(640, 600); ++i)
        window_->poll_events();
    ASSERT_EQ(window_->drawable_size(), glm::ivec2(640, 600));
    FrameDescription frame;
    // The blue clear colour tells the game's own background apart from the bars, which are
    // expected to be black.
    frame.clear_colour = {0, 0, 1, 1};
    // The 1280 by 800 layout shrinks by half to fit the width of 640, leaving (600 - 400) / 2 =
    // 100 pixels above and below. This quad therefore covers window x 320 to 639 and y 300 to 499.
    frame.ui.push_back(quad({640, 400, 640, 400}, kRed));  // bottom-right quarter
    const Image image = draw_and_capture(frame, "letterboxed");
    // 640 x 400 of game between bars of 100 pixels above and below.
    EXPECT_TRUE(near_colour(image.at(330, 310), 255, 0, 0, 4));
    // This is the last pixel of the quad; one row further down the bar begins.
    EXPECT_TRUE(near_colour(image.at(639, 499), 255, 0, 0, 4));
    // Ten pixels up and left of the quad's corner the layout still shows its background, so a quad
    // that was scaled or shifted wrongly would be noticed.
    EXPECT_TRUE(near_colour(image.at(310, 290), 0, 0, 255, 4));
    EXPECT_TRUE(near_colour(image.at(10, 110), 0, 0, 255, 4));
    EXPECT_TRUE(near_colour(image.at(639, 599), 0, 0, 0, 4));
    EXPECT_TRUE(near_colour(image.at(10, 50), 0, 0, 0, 4));
}

// ---- text -------------------------------------------------------------------------------

struct Label {
    // The text doubles as the failure message, so a failing label is named by what it should have
    // shown.
    const char* text;
    ReferenceRect rect;
};

bool is_ink(const std::uint8_t* p) {
    // A pixel counts as ink when all three channels are bright, which suits light text on the dark
    // backgrounds used here. Faint edge pixels of a glyph fall below 120 and are left out.
    return p[0] > 120 && p[1] > 120 && p[2] > 120;
}

// The eight rectangles form two columns and four rows with 80 pixels between them, so ink that
// spills out lands in a gap or margin and counts as stray. The minimum per label catches text that
// was not drawn.
TEST_F(DisplayTest, LabelsInEveryScriptInkOnlyInsideTheirRects) {
    const std::vector<Label> labels{
        {"إعدادات", {40, 40, 560, 120}},           {"جار التحميل", {680, 40, 560, 120}},
        {"読み込んでいます", {40, 240, 560, 120}}, {"設定", {680, 240, 560, 120}},
        {"Läser in", {40, 440, 560, 120}},         {"Paramètres", {680, 440, 560, 120}},
        {"أرجو الإنتظار", {40, 640, 560, 120}},    {"Ääni · Vänta", {680, 640, 560, 120}},
    };
    FrameDescription frame;
    frame.clear_colour = {0.1f, 0.1f, 0.2f, 1};
    for (const Label& l : labels) {
        TextItem t;
        t.text = l.text;
        t.font_size = 45;
        t.rect = l.rect;
        frame.ui.push_back(t);
    }
    const Image image = draw_and_capture(frame, "labels");
    std::vector<int> ink(labels.size(), 0);
    int stray = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (!is_ink(image.at(x, y))) continue;
            bool inside = false;
            for (std::size_t i = 0; i < labels.size(); ++i) {
                const ReferenceRect& r = labels[i].rect;
                // The right and bottom edges are excluded, so a rectangle from x 40 with width 560
                // holds columns 40 to 599.
                if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) {
                    ++ink[i];
                    inside = true;
                }
            }
            stray += inside ? 0 : 1;
        }
    }
    for (std::size_t i = 0; i < labels.size(); ++i) EXPECT_GT(ink[i], 300) << labels[i].text;
    EXPECT_EQ(stray, 0);
}

// Columns of a rectangle that hold ink (min x, max x), or {-1, -1}.
glm::ivec2 ink_columns(const Image& image, const ReferenceRect& r) {
    // x holds the first column with ink and y the last, despite the names. The rectangle must lie
    // within the image, as its pixels are read without clamping.
    glm::ivec2 span{-1, -1};
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y) {
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) {
            if (!is_ink(image.at(x, y))) continue;
            // A negative x marks that no ink was seen yet; without that case the minimum would
            // stay at -1.
            span.x = span.x < 0 ? x : std::min(span.x, x);
            span.y = std::max(span.y, x);
        }
    }
    return span;
}

// Left and right mean the edges of the rectangle whatever the direction of the script, so Arabic
// is tried at both. The rectangles run from x 100 to 1100, and the ink may stop up to about 12
// pixels short to allow for the space around a glyph.
TEST_F(DisplayTest, AlignmentPlacesInkAtTheRequestedEdge) {
    struct Case {
        HorizontalAlign align;
        const char* text;
    };
    const std::vector<Case> cases{{HorizontalAlign::left, "إعدادات"},
                                  {HorizontalAlign::right, "إعدادات"},
                                  {HorizontalAlign::left, "Paramètres"},
                                  {HorizontalAlign::right, "設定"}};
    FrameDescription frame;
    frame.clear_colour = {0, 0, 0, 1};
    std::vector<ReferenceRect> rects;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        TextItem t;
        t.text = cases[i].text;
        t.font_size = 40;
        t.align = cases[i].align;
        t.rect = {100, 40.0f + 180.0f * static_cast<float>(i), 1000, 140};
        rects.push_back(t.rect);
        frame.ui.push_back(t);
    }
    const Image image = draw_and_capture(frame, "alignment");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const glm::ivec2 span = ink_columns(image, rects[i]);
        // The check for ink has to come first, because the -1 of an empty rectangle would pass the
        // left-edge comparison below.
        ASSERT_GE(span.x, 0) << cases[i].text;
        if (cases[i].align == HorizontalAlign::left) {
            EXPECT_LT(span.x, 100 + 12) << cases[i].text;
        } else {
            EXPECT_GT(span.y, 1100 - 12) << cases[i].text;
        }
    }
}

TEST_F(DisplayTest, TextIsShapedOnceAndReusedAcrossFrames) {
    FrameDescription frame;
    for (const char* text : {"جار التحميل", "読み込んでいます", "Chargement.."}) {
        TextItem t;
        t.text = text;
        t.rect = {0, 0, 1280, 200};
        frame.ui.push_back(t);
    }
    renderer_->draw(frame, window_->drawable_size());
    // text_rasterised keeps its total from frame to frame, so an unchanged value after five more
    // draws means that no label was rasterised again.
    const std::uint64_t after_first = renderer_->stats().text_rasterised;
    EXPECT_GT(after_first, 0u);
    for (int i = 0; i < 5; ++i) renderer_->draw(frame, window_->drawable_size());
    EXPECT_EQ(renderer_->stats().text_rasterised, after_first);
    // The three texts differ, so the cache must hold one entry for each item of the frame.
    EXPECT_EQ(renderer_->stats().text_cache_entries, frame.ui.size());
}

TEST_F(DisplayTest, TinyTextCacheStillDrawsEveryLabelOfAFrame) {
    // Each new label evicts the ones before it from a one-byte cache while the frame's
    // interface is still being batched: every label must draw its own text all the same.
    FrameDescription frame;
    frame.clear_colour = {0, 0, 0, 1};
    for (int i = 0; i < 12; ++i) {
        TextItem t;
        t.text = "Stop " + std::to_string(i + 1) + std::string(static_cast<std::size_t>(i), 'I');
        t.font_size = 40;
        t.align = HorizontalAlign::left;
        // The labels stand in two columns and six rows. The last one, i 11, is at x 660 and y 670
        // and ends at 790, still inside the 800 rows.
        t.rect = {40.0f + 620.0f * static_cast<float>(i % 2),
                  20.0f + 130.0f * static_cast<float>(i / 2), 600, 120};
        frame.ui.push_back(t);
    }
    // The reference picture is taken with the fixture's own renderer before it is replaced by the
    // one with the tiny cache.
    const Image expected = draw_and_capture(frame, "labels_roomy_cache");
    renderer_.reset();
    RendererOptions options;
    options.text_cache_bytes = 1;
    renderer_ = Renderer::create(options, log_);
    ASSERT_TRUE(renderer_);
    // The second pass starts with what the first left in the cache, so it also covers a frame that
    // begins with a leftover entry.
    for (int pass = 0; pass < 2; ++pass) {
        const Image image = draw_and_capture(frame, "labels_tiny_cache_" + std::to_string(pass));
        int differing = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const std::uint8_t* e = expected.at(x, y);
                differing += near_colour(image.at(x, y), e[0], e[1], e[2], 2) ? 0 : 1;
            }
        }
        EXPECT_EQ(differing, 0) << "frame " << pass;
        // One entry remains although it exceeds the one-byte budget: the label added last is kept
        // while the earlier ones are evicted.
        EXPECT_EQ(renderer_->stats().text_cache_entries, 1u);
    }
}

TEST_F(DisplayTest, ScreenshotFileRoundTrips) {
    FrameDescription frame;
    frame.clear_colour = {0, 0, 0, 1};
    frame.ui.push_back(quad({0, 0, 640, 800}, {0.2f, 0.6f, 1.0f, 1}));
    renderer_->draw(frame, window_->drawable_size());
    const auto path = output_dir() / "roundtrip.png";
    ASSERT_TRUE(renderer_->write_screenshot(path));
    // Reading the file back checks the written picture itself and not the renderer's memory. The
    // colour 0.2, 0.6, 1.0 times 255 gives the 51, 153, 255 expected on the left half.
    const std::optional<Image> loaded = load_image(path);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->width, 1280);
    EXPECT_TRUE(near_colour(loaded->at(10, 10), 51, 153, 255, 3));
    EXPECT_TRUE(near_colour(loaded->at(1270, 10), 0, 0, 0, 3));
}

// ---- render scale -------------------------------------------------------------------------

// Mean absolute difference per channel of two same-sized images.
double mean_difference(const Image& a, const Image& b) {
    // The images must have the same size, as b is read by the indices of a. Alpha bytes are
    // averaged in with the colours, and an empty image would divide zero by zero.
    double sum = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        sum += std::abs(static_cast<int>(a.pixels[i]) - static_cast<int>(b.pixels[i]));
    return sum / static_cast<double>(a.pixels.size());
}

// The bus scene with a sharp white interface box over it.
FrameDescription scaled_scene() {
    FrameDescription frame = bus_scene(camera_looking_at({9, 4, 14}, {0, 1.4f, 0}, 55.0f), {});
    // The box is pure white with hard edges at known pixels, so any scaling of the interface would
    // show up as grey at its border.
    frame.ui.push_back(quad({100, 100, 100, 100}, {1, 1, 1, 1}));
    return frame;
}

// Below full scale the 3D view is drawn smaller and scaled up: the same picture, a little
// softer, under an interface that keeps its full-size edges. Drawn with and without MSAA
// in the window (the view is then composited by a blit or by a quad).
class RenderScaleTest : public DisplayTest, public ::testing::WithParamInterface<int> {};

TEST_P(RenderScaleTest, ViewIsScaledAndTheInterfaceIsNot) {
    if (GetParam() > 0) {
        // The renderer is released before its window, because its GL objects belong to that
        // window's context; the new pair is then built in the opposite order. With parameter 0 the
        // fixture's own window and renderer are used.
        renderer_.reset();
        window_.reset();
        WindowOptions options;
        options.vsync = false;
        options.msaa_samples = GetParam();
        window_ = Window::create(options, log_);
        ASSERT_TRUE(window_);
        renderer_ = Renderer::create(RendererOptions{}, log_);
        ASSERT_TRUE(renderer_);
    }
    const FrameDescription frame = scaled_scene();
    const Image full = draw_and_capture(frame, "scale_100");
    EXPECT_EQ(renderer_->stats().scene_size, glm::ivec2(1280, 800));
    renderer_->set_render_scale(0.5f);
    const Image half = draw_and_capture(frame, "scale_50");
    // Half the scale applies to both sides, so the 3D view has a quarter of the pixels while the
    // captured picture keeps the window's size.
    EXPECT_EQ(renderer_->stats().scene_size, glm::ivec2(640, 400));
    ASSERT_EQ(half.width, full.width);

    // Softer edges change some pixels a good deal, but the average over the picture must stay
    // below 8 of 255. A view that was shifted, flipped or missing would differ far more.
    EXPECT_LT(mean_difference(full, half), 8.0) << "the same picture";
    EXPECT_TRUE(near_colour(half.at(half.width / 2, 2), 140, 191, 242, 12)) << "sky";
    const std::uint8_t* ground = half.at(half.width - 10, half.height - 10);
    EXPECT_GT(ground[1], ground[0]) << "grass is green";
    // The interface box keeps its full-size edges: window pixels 100 to 199 both ways
    // (reference and window pixels are the same at 1280 x 800).
    for (const Image* image : {&full, &half}) {
        // With tolerance 0, the first and last pixels of the box must be pure white, and two
        // pixels outside it must not be near white. A box scaled up from half size would blur
        // across this border.
        EXPECT_TRUE(near_colour(image->at(100, 100), 255, 255, 255, 0));
        EXPECT_TRUE(near_colour(image->at(199, 199), 255, 255, 255, 0));
        EXPECT_FALSE(near_colour(image->at(98, 150), 255, 255, 255, 40));
        EXPECT_FALSE(near_colour(image->at(201, 150), 255, 255, 255, 40));
    }

    renderer_->set_render_scale(1.0f);
    const Image again = draw_and_capture(frame, "scale_100_again");
    EXPECT_EQ(renderer_->stats().scene_size, glm::ivec2(1280, 800));
    // The difference must be exactly zero, so nothing from the half-scale pass may linger in the
    // renderer.
    EXPECT_EQ(mean_difference(full, again), 0.0) << "back at full scale draws as before";
}

INSTANTIATE_TEST_SUITE_P(Msaa, RenderScaleTest, ::testing::Values(0, 4),
                         [](const auto& info) { return "msaa_" + std::to_string(info.param); });

TEST_F(DisplayTest, RenderScaleStaysBetweenAQuarterAndOne) {
    // Each pair holds the scale asked for and the one kept. Values below the minimum are raised to
    // it and values above 1 are lowered to 1. NaN compares false with everything, so it needs its
    // own row; it is expected to give full scale.
    const std::vector<std::pair<float, float>> cases{
        {0.5f, 0.5f},
        {0.1f, kMinRenderScale},
        {0.0f, kMinRenderScale},
        {-1.0f, kMinRenderScale},
        {2.0f, 1.0f},
        {std::numeric_limits<float>::quiet_NaN(), 1.0f},
    };
    for (const auto& [asked, kept] : cases) {
        renderer_->set_render_scale(asked);
        EXPECT_EQ(renderer_->render_scale(), kept) << asked;
    }
}

// A frame without a 3D view (the menus) is drawn straight at any scale.
TEST_F(DisplayTest, InterfaceOnlyFramesIgnoreTheRenderScale) {
    FrameDescription frame;
    frame.clear_colour = {0.1f, 0.2f, 0.3f, 1};
    frame.ui.push_back(quad({0, 0, 640, 800}, {0.2f, 0.6f, 1.0f, 1}));
    const Image full = draw_and_capture(frame, "menu_100");
    renderer_->set_render_scale(0.5f);
    const Image half = draw_and_capture(frame, "menu_50");
    // The scale of 0.5 is still set, yet the frame has no meshes, so the reported size stays that
    // of the window and the two pictures must match exactly.
    EXPECT_EQ(renderer_->stats().scene_size, glm::ivec2(1280, 800));
    EXPECT_EQ(mean_difference(full, half), 0.0);
}

// Pictures get their mipmap chain when the 3D view first samples them: a texture shown in
// the interface first looks in the distance as one drawn in 3D from the start.
TEST_F(DisplayTest, TextureShownInTheInterfaceFirstIsMipmappedIn3D) {
    FrameDescription far_ground;
    // The camera is 2 units above the ground and looks almost along it, so the distant squares
    // shrink to less than a pixel, where the choice of mipmap decides the picture.
    far_ground.camera = camera_looking_at({0, 2, 0}, {0, 0, -40}, 55.0f);
    MeshInstance ground =
        primitive(Primitive::plane, {0, 0, -60}, {200, 1, 200}, glm::vec4(1), "gen:checker");
    // The plane is 200 units wide and the texture repeats 200 times, one tile to a unit.
    ground.material.texture_repeat = {200, 200};
    ground.material.casts_shadow = false;
    far_ground.meshes.push_back(ground);
    far_ground.lighting.shadows = false;
    const Image fresh = draw_and_capture(far_ground, "mip_3d_first");

    // A new renderer starts without textures, so the checker is made afresh and this time meets
    // the interface first. With the old renderer it would already have been prepared for 3D by the
    // frame above.
    renderer_ = Renderer::create(RendererOptions{}, log_);
    ASSERT_TRUE(renderer_);
    FrameDescription menu;
    menu.ui.push_back(quad({0, 0, 200, 200}, glm::vec4(1)));
    // The item was pushed as a UiQuad just above; std::get would throw if the variant held another
    // kind.
    std::get<UiQuad>(menu.ui.back()).texture = "gen:checker";
    draw_and_capture(menu, "mip_ui");
    const Image after_ui = draw_and_capture(far_ground, "mip_ui_first");
    EXPECT_EQ(mean_difference(fresh, after_ui), 0.0);
    // Far off, a mipmapped checker blends to an even grey; without the chain it flickers
    // between its black and white squares from pixel to pixel.
    double step = 0;
    int count = 0;
    // The camera looks slightly down, so the horizon lies above the middle row and these rows show
    // distant ground. The columns stop at 1179, which keeps x + 1 inside the picture.
    for (int y = 385; y < 440; ++y) {
        for (int x = 100; x < 1180; ++x, ++count)
            step += std::abs(static_cast<int>(after_ui.at(x, y)[0]) -
                             static_cast<int>(after_ui.at(x + 1, y)[0]));
    }
    // The sum is divided by the 55 by 1080 neighbour pairs. Jumps between black and white can
    // reach 255, whereas a filtered checker changes little from one pixel to the next.
    EXPECT_LT(step / count, 10.0) << "the distant checker is filtered";
}

}  // namespace
}  // namespace mr::desktop
