// Newcamera (fixed offset, looks at its target) and TestCam (smoothed follower).

#include <gtest/gtest.h>

#include <ostream>

#include <glm/glm.hpp>

#include "level/newcamera.h"
#include "level/test_cam.h"
#include "level_components_fixture.h"

namespace mr::game {
namespace {

using testing::kFrame;
using testing::LevelTest;

// The camera starts far from the bus, so the rig itself has to bring it into place. rig is
// declared after camera because members are built in that order and it is a component of camera.
class NewcameraTest : public LevelTest {
protected:
    NewcameraTest() { rig.target = bus; }
    GameObject& bus = object("Bus", {3, 2, 7});
    GameObject& camera = object("Camera", {40, 40, 40});
    Newcamera& rig = camera.add_component<Newcamera>();
};

TEST_F(NewcameraTest, WatchesFromTheSameSideWhateverTheTargetsHeading) {
    rig.height = 4.0f;
    for (float yaw : {0.0f, 90.0f, 180.0f, 270.0f}) {
        SCOPED_TRACE(yaw);
        bus.transform().set_euler_angles({0, yaw, 0});
        frames(1);
        const Vec3 p = camera.transform().position();
        // y is height itself, not height above the bus, and z is the bus's 7 minus 6. The result
        // is the same for each yaw, so the offset lies along world axes.
        EXPECT_NEAR(glm::length(p - Vec3(3, 4, 1)), 0.0f, 1e-5f);
        const Vec3 to_bus = glm::normalize(Vec3(3, 2, 7) - p);
        EXPECT_NEAR(glm::dot(camera.transform().forward(), to_bus), 1.0f, 1e-5f);
    }
}

TEST_F(NewcameraTest, FollowsAMovingTargetAtTheFixedHeight) {
    frames(1);
    bus.transform().set_position({-10, 8, 30});
    frames(1);
    // height keeps its default here, giving y 0.5 even though the bus climbed to 8; z is 30 - 6 =
    // 24.
    EXPECT_NEAR(glm::length(camera.transform().position() - Vec3(-10, 0.5f, 24)), 0.0f, 1e-5f);
}

class TestCamTest : public LevelTest {
protected:
    TestCamTest() { rig.Target = bus; }
    GameObject& bus = object("Bus");
    GameObject& camera = object("Camera");
    TestCam& rig = camera.add_component<TestCam>();
};

struct TurnCase {
    float from, to;
};
// Test output names the case.
void PrintTo(const TurnCase& c, std::ostream* os) {
    *os << "from " << c.from << " to " << c.to;
}

class TestCamTurnTest : public TestCamTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(TestCamTurnTest, TurnsTheShortWayRound) {
    const auto [from, to] = GetParam();
    camera.transform().set_euler_angles({13, from, 0});
    bus.transform().set_euler_angles({0, to, 0});
    const float gap = delta_angle(from, to);  // signed, the short way
    float travelled = 0;
    // Each frame closes 1.5/60 = 0.025 of what is left, so after 600 frames even the widest gap,
    // 170 degrees, is far below the 0.01 allowed at the end.
    for (int i = 0; i < 600; ++i) {
        const float before = camera.transform().euler_angles().y;
        frames(1);
        // Taken as a signed difference, so passing from 359 to 1 counts as 2 degrees and not as
        // -358.
        const float step = delta_angle(before, camera.transform().euler_angles().y);
        // Every step goes the same way and none overshoots what is left of the gap.
        EXPECT_GE(step * gap, -1e-4f);
        travelled += step;
        // In the 0 to 0 case the product above is zero whatever the step, so this bound is what
        // holds the camera still.
        ASSERT_LE(std::abs(travelled), std::abs(gap) + 1e-3f);
    }
    EXPECT_NEAR(travelled, gap, 0.01f);
    const Vec3 euler = camera.transform().euler_angles();
    EXPECT_NEAR(euler.x, 13.0f, 1e-3f);
    EXPECT_NEAR(euler.z, 0.0f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Headings, TestCamTurnTest,
                         ::testing::Values(TurnCase{350, 10}, TurnCase{10, 350}, TurnCase{90, 260},
                                           TurnCase{0, 0}));

TEST_F(TestCamTest, FirstFrameFromYaw350TowardsYaw10CrossesZero) {
    camera.transform().set_euler_angles({13, 350, 0});
    bus.transform().set_euler_angles({0, 10, 0});
    // The expected yaw is 350 + 20 x 0.025 = 350.5; the long way round would lead down to 341.5
    // instead.
    frames(1);
    // One frame closes dt x 1.5 of the 20 degree gap.
    EXPECT_NEAR(camera.transform().euler_angles().y, 350.0f + 20.0f * kFrame * 1.5f, 1e-3f);
}

class TestCamApproachTest : public TestCamTest, public ::testing::WithParamInterface<double> {};

TEST_P(TestCamApproachTest, ApproachesAStoppedTargetWithoutOvershoot) {
    const double dt = GetParam();
    bus.transform().set_position({10, 0, -20});
    float last_gap = 1e9f;
    for (int i = 0; i < 400; ++i) {
        frames(1, dt);
        const Vec3 p = camera.transform().position();
        // Every coordinate stays on the near side of the target.
        EXPECT_LE(p.x, 10.0f + 1e-4f);
        // The target's z is negative, so the near side is above it here, unlike x.
        EXPECT_GE(p.z, -20.0f - 1e-4f);
        const float gap = glm::length(Vec3(10, 0, -20) - p);
        EXPECT_LE(gap, last_gap + 1e-5f);
        last_gap = gap;
    }
    EXPECT_LT(last_gap, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(FrameTimes, TestCamApproachTest,
                         ::testing::Values(1.0 / 60.0, 1.0 / 20.0, 0.19, 0.25),
                         [](const auto& info) {
                             // Adding 0.5 before the cast rounds to the nearest millisecond, so
                             // 1/60 s becomes 17ms. A test name cannot hold a decimal point.
                             return std::to_string(static_cast<int>(info.param * 1000 + 0.5)) +
                                    "ms";
                         });

}  // namespace
}  // namespace mr::game
