// MoveChar: a walker shuttling between its two turning points.

#include <gtest/gtest.h>

#include <algorithm>

#include "level/move_char.h"
#include "level_components_fixture.h"

namespace mr::game {
namespace {

using testing::LevelTest;

// A walker at (0, 1.5, 0) facing +x, between turning points at x = 20 and x = -20.
class MoveCharTest : public LevelTest {
protected:
    MoveCharTest() {
        walker_object.transform().set_euler_angles({0, 90, 0});
        walker.MoveToPos = object("Front", {20, 1.5f, 0});
        walker.MoveToBackPos = object("Back", {-20, 1.5f, 0});
        walker.SpeedToMove = 10.0f;
    }
    GameObject& walker_object = object("Walker", {0, 1.5f, 0});
    MoveChar& walker = walker_object.add_component<MoveChar>();
};

TEST_F(MoveCharTest, WalksToTheFrontPointFirstThenShuttlesFacingItsWay) {
    frames(1);
    EXPECT_FLOAT_EQ(walker.StartingRotation, 90.0f);
    EXPECT_FLOAT_EQ(walker.InitailYPos, 1.5f);

    // Count the legs: each time the walker changes direction on x.
    int legs = 0;
    float first_turn_x = 0;
    float dir = 1;
    float last_x = walker_object.transform().position().x;
    float min_x = last_x, max_x = last_x;
    for (int i = 0; i < 60 * 20; ++i) {  // 20 s: several 30-unit legs at 10 units/s
        frames(1);
        const Vec3 p = walker_object.transform().position();
        const float dx = p.x - last_x;
        if (dx != 0 && (dx > 0) != (dir > 0)) {
            dir = dx > 0 ? 1.0f : -1.0f;
            if (legs++ == 0) first_turn_x = last_x;
        }
        if (dx != 0) {
            // Faces where it walks.
            EXPECT_NEAR(walker_object.transform().euler_angles().y, dx > 0 ? 90.0f : 270.0f, 1e-3f);
        }
        EXPECT_FLOAT_EQ(p.y, 1.5f);
        min_x = std::min(min_x, p.x);
        max_x = std::max(max_x, p.x);
        last_x = p.x;
    }
    EXPECT_GT(first_turn_x, 0.0f);  // the first turn is at the front point
    EXPECT_GE(legs, 5);
    // Turns 5 units short of each point, give or take a frame's walk.
    const float step = 10.0f / 60.0f;
    EXPECT_NEAR(max_x, 20.0f - 5.0f, step + 0.1f);
    EXPECT_NEAR(min_x, -20.0f + 5.0f, step + 0.1f);
}

TEST_F(MoveCharTest, WithoutATurningPointTheWalkerStands) {
    walker.MoveToBackPos.reset();
    frames(60);
    EXPECT_EQ(walker_object.transform().position(), Vec3(0, 1.5f, 0));
}

}  // namespace
}  // namespace mr::game
