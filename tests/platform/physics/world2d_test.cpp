// PhysicsWorld2D: ray, point and overlap queries.

#include <cmath>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

#include <ostream>

#include "platform/physics/world2d.h"

namespace mr::physics {
namespace {

// The angle is in radians, and half extents of {1, 1} make a box two units wide.
Box2DDef box(glm::vec2 center, glm::vec2 half, std::uint64_t user, float angle = 0.0f) {
    Box2DDef d;
    d.center = center;
    d.half_extents = half;
    d.user = user;
    d.angle = angle;
    return d;
}

// For a miss, distance and normal are not looked at. Since user 0 marks a miss, every box in the
// fixture needs a non-zero user value.
struct RayCase {
    const char* name;
    glm::vec2 origin;
    glm::vec2 direction;
    float max_distance;
    std::uint64_t user;  // 0 = miss
    float distance;
    glm::vec2 normal;
};
// Test output names the case.
void PrintTo(const RayCase& c, std::ostream* os) {
    *os << c.name;
}

class Raycast2D : public ::testing::TestWithParam<RayCase> {
protected:
    void SetUp() override {
        world.create_box(box({5, 0}, {1, 1}, 1));
        world.create_box(box({10, 0}, {1, 1}, 2));
        // A diamond: a square turned 45 degrees, a corner pointing at -x.
        world.create_box(box({0, 10}, {1, 1}, 3, std::numbers::pi_v<float> / 4));
        // The disabled box lies between the origin and box 5. A downward ray would meet it at
        // distance 4, but has to pass through and report box 5's top face at y = -7, distance 7.
        const Box2DId hidden = world.create_box(box({0, -5}, {1, 1}, 4));
        world.set_box_enabled(hidden, false);
        world.create_box(box({0, -8}, {1, 1}, 5));
    }
    PhysicsWorld2D world;
};

TEST_P(Raycast2D, FindsTheNearestEnabledBox) {
    const RayCase& c = GetParam();
    const auto hit = world.raycast(c.origin, c.direction, c.max_distance);
    // Returns early because there is no hit to read the remaining fields from.
    if (c.user == 0) {
        EXPECT_FALSE(hit.has_value());
        return;
    }
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->user, c.user);
    EXPECT_NEAR(hit->distance, c.distance, 1e-4f);
    EXPECT_NEAR(hit->normal.x, c.normal.x, 1e-4f);
    EXPECT_NEAR(hit->normal.y, c.normal.y, 1e-4f);
    // Normalizing a zero vector would give NaN, so a zero direction stays zero and the expected
    // point is the origin itself. Distance is in world units whatever the direction's length: {7,
    // 0} still gives 4.
    const glm::vec2 dir = glm::length(c.direction) > 0 ? glm::normalize(c.direction) : glm::vec2(0);
    EXPECT_NEAR(glm::distance(hit->point, c.origin + dir * c.distance), 0.0f, 1e-4f);
}

// Also the distance from the diamond's centre to its corner. A ray 0.3 above the centre meets the
// slanted face at x = -(kDiag - 0.3), so from x = -5 it travels 5 - kDiag + 0.3 = 5.3 - kDiag.
const float kDiag = std::sqrt(2.0f);
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Hits are measured to the near face: the box at x = 5 begins at 4, so a range of 3.9 falls short,
// and from x = 20 the box at 10 ends at 11, giving 9. Starting inside gives distance 0 and a zero
// normal. The lambda turns each case name into part of the test name, so names must be unique and
// without spaces.
INSTANTIATE_TEST_SUITE_P(
    Physics, Raycast2D,
    ::testing::Values(
        RayCase{"nearest_of_two_in_line", {0, 0}, {1, 0}, 100, 1, 4, {-1, 0}},
        RayCase{"direction_need_not_be_unit", {0, 0}, {7, 0}, 100, 1, 4, {-1, 0}},
        RayCase{"from_behind", {20, 0}, {-1, 0}, 100, 2, 9, {1, 0}},
        RayCase{"too_short", {0, 0}, {1, 0}, 3.9f, 0, 0, {}},
        RayCase{"pointing_away", {0, 0}, {-1, 0}, 100, 0, 0, {}},
        RayCase{"passes_beside", {0, 1.5f}, {1, 0}, 100, 0, 0, {}},
        RayCase{
            "rotated_box_face", {-5, 10.3f}, {1, 0}, 100, 3, 5.3f - kDiag, {-1 / kDiag, 1 / kDiag}},
        RayCase{"disabled_box_is_skipped", {0, 0}, {0, -1}, 100, 5, 7, {0, 1}},
        RayCase{"starting_inside_hits_at_zero", {5.5f, 0.5f}, {1, 0}, 100, 1, 0, {0, 0}},
        RayCase{"zero_direction_tests_the_origin", {10, 0.5f}, {0, 0}, 100, 2, 0, {0, 0}},
        RayCase{"zero_direction_outside_misses", {7.5f, 0}, {0, 0}, 100, 0, 0, {}},
        // Every comparison with NaN fails, which a slab test would take for a hit.
        RayCase{"nan_origin_misses", {kNaN, kNaN}, {1, 0}, 100, 0, 0, {}},
        RayCase{"nan_distance_misses_the_box_behind", {20, 0}, {1, 0}, kNaN, 0, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Physics2D, RemovedAndReenabledBoxes) {
    PhysicsWorld2D w;
    const Box2DId a = w.create_box(box({5, 0}, {1, 1}, 1));
    w.set_box_enabled(a, false);
    EXPECT_FALSE(w.raycast({0, 0}, {1, 0}, 100).has_value());
    w.set_box_enabled(a, true);
    EXPECT_EQ(w.raycast({0, 0}, {1, 0}, 100)->box, a);
    w.destroy_box(a);
    EXPECT_FALSE(w.has_box(a));
    EXPECT_FALSE(w.raycast({0, 0}, {1, 0}, 100).has_value());
    // The new box must not get the destroyed one's id. Otherwise the stale handle used below would
    // switch off the wrong box.
    const Box2DId b = w.create_box(box({5, 0}, {1, 1}, 2));
    EXPECT_NE(a, b);
    w.set_box_enabled(a, false);  // stale id: ignored
    EXPECT_TRUE(w.box_enabled(b));
}

TEST(Physics2D, PointAndOverlapQueries) {
    PhysicsWorld2D w;
    const Box2DId piece = w.create_box(box({0, 0}, {1, 1}, 1));
    const Box2DId place = w.create_box(box({1.9f, 0}, {1, 1}, 2));
    const Box2DId far = w.create_box(box({2.9f, 2.9f}, {1, 1}, 3, std::numbers::pi_v<float> / 4));
    // The piece ends at x = 1 and the place begins at 0.9, so x = 0.95 lies in both. The vector
    // comparison also fixes the order of results, here the order of creation.
    EXPECT_EQ(w.query_point({0.95f, 0}), (std::vector<Box2DId>{piece, place}));
    // A box is not listed among its own overlaps.
    EXPECT_EQ(w.overlapping(piece), (std::vector<Box2DId>{place}));
    // Axis-aligned bounds overlap, the turned box itself does not.
    EXPECT_TRUE(w.overlapping(far).empty());
    // The piece now spans x 1.2..3.2 and y 0.2..2.2. It still covers part of the place and reaches
    // into the turned box, whose lowest corner is at about y = 1.49.
    w.set_box_pose(piece, {2.2f, 1.2f}, 0.0f);
    EXPECT_EQ(w.overlapping(piece), (std::vector<Box2DId>{place, far}));
}

}  // namespace
}  // namespace mr::physics
