// AutoDriver driving a default bus: stopping at a point, lapping a loop, a tight circle,
// stop points behind or just past, the end of an open path, and tuning that is no use.

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <ostream>

#include "platform/physics/auto_driver.h"
#include "platform/physics/vehicle.h"
#include "platform/physics/world.h"

namespace mr::physics {
namespace {

// Lets AutoDriver drive a simulated bus in a closed loop and checks where it ends, how far it
// strays from the path and whether it stays upright. In a driving step the bus's pose and forward
// speed go into driver.update, the inputs that come back go to the bus, and then the world steps
// once. The fixture supplies the ground and the bus, small builders supply loops and circles, and
// the parameterised suites vary path, speed and tuning. The checks of senseless tunings call
// update alone, without a physics world.
constexpr float kDt = 1.0f / 50.0f;
constexpr float kPi = std::numbers::pi_v<float>;

// Loop of `width` (x) by `depth` (z) with rounded corners. It runs along x = 0 towards +Z
// through the origin, then turns right (towards -X).
std::vector<glm::vec3> road_loop(float width, float depth, float corner) {
    const float hz = depth / 2;
    // Corner centres in the order they are driven. Corner k sweeps from k to k + 1 quarter turns
    // about its centre.
    const glm::vec2 centres[4] = {{-corner, hz - corner},
                                  {-width + corner, hz - corner},
                                  {-width + corner, -hz + corner},
                                  {-corner, -hz + corner}};
    std::vector<glm::vec3> points;
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i <= 4; ++i) {
            // With width 100, depth 60 and corner 12, k = 0 runs from (0, 18) to (-12, 30) in x
            // and z, and k = 3 ends at (0, -18). The straights have no points of their own; the
            // one through the origin is the closing link from the last point to the first, so the
            // path has to be set as a loop.
            const float a = kPi / 2 * (static_cast<float>(k) + static_cast<float>(i) / 4.0f);
            points.push_back(
                {centres[k].x + corner * std::cos(a), 0, centres[k].y + corner * std::sin(a)});
        }
    return points;
}

// A circle through the origin, heading +Z there and turning right.
std::vector<glm::vec3> circle(float radius) {
    std::vector<glm::vec3> points;
    for (int k = 0; k < 40; ++k) {
        const float a = 2 * kPi * static_cast<float>(k) / 40.0f;
        // k = 0 gives the origin, k = 10 gives (-radius, 0, radius) and k = 20 the far side at (-2
        // * radius, 0, 0). The start is not repeated at the end, so a full round needs either the
        // loop flag or the extra point that round_trip() adds.
        points.push_back({-radius * (1 - std::cos(a)), 0, radius * std::sin(a)});
    }
    return points;
}

struct Drive {
    float seconds = 0;
    // Largest distance from the path after the first three seconds; stays 0 for a shorter drive.
    float worst_cross_track = 0;
    // Smallest height of the bus's up axis: 1 is upright, 0 is lying on its side, and 0.97 is a
    // lean of about 14 degrees.
    float lowest_up = 1;
    Pose end;
};

// A default bus on flat ground at the origin facing +Z, driven by `driver` until `done`.
class AutoDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        ColliderDef ground;
        ground.half_extents = {400, 0.5f, 400};
        ground.pose.position = {0, -0.5f, 0};
        world.create_static_collider(ground);
        bus = std::make_unique<Vehicle>(world, def, Pose{{0, 2.1f, 0}});
        // One second without driver input lets the bus settle on its wheels before a test takes
        // over.
        for (int i = 0; i < 50; ++i) world.step(kDt);
    }

    // Ends at `done` or after `limit` simulated seconds, whichever comes first, and does not say
    // which, so callers check arrived() or laps() themselves. `done` is asked before each step; if
    // it holds at the start, nothing moves and `end` is the starting pose.
    template <typename Done>
    Drive drive(AutoDriver& driver, float limit, Done done) {
        Drive d;
        while (d.seconds < limit && !done()) {
            bus->set_input(driver.update(bus->pose(), bus->forward_speed(), kDt));
            world.step(kDt);
            d.seconds += kDt;
            if (d.seconds > 3)
                d.worst_cross_track = std::max(d.worst_cross_track, driver.cross_track_error());
            d.lowest_up = std::min(d.lowest_up, (bus->pose().rotation * glm::vec3(0, 1, 0)).y);
        }
        d.end = bus->pose();
        return d;
    }

    VehicleDef def;
    PhysicsWorld world;
    // Declared after the world it is built in, so it is destroyed before it.
    std::unique_ptr<Vehicle> bus;
};

struct StopCase {
    const char* name;
    std::vector<glm::vec3> path;
    glm::vec3 stop;
};
// Test output names the case.
void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

class AutoDriverStop : public AutoDriverTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(AutoDriverStop, ReachesTheStopPointAndStaysStopped) {
    const StopCase& c = GetParam();
    AutoDriver driver(AutoDriver::for_vehicle(def));
    driver.set_path(c.path, false);
    driver.set_target_speed(10.0f);
    driver.set_stop_point(c.stop);
    const Drive d = drive(driver, 40.0f, [&] { return driver.arrived(); });
    ASSERT_TRUE(driver.arrived()) << "after " << d.seconds << " s";
    // The rear axle is what stops on the point.
    const glm::vec3 axle =
        d.end.position +
        d.end.rotation * glm::vec3(0, 0, AutoDriver::for_vehicle(def).rear_axle_offset);
    EXPECT_LT(glm::length(glm::vec2(axle.x - c.stop.x, axle.z - c.stop.z)), 1.5f);
    EXPECT_LT(bus->speed(), 0.2f);
    EXPECT_GT(d.lowest_up, 0.97f);
    EXPECT_LT(d.worst_cross_track, 5.0f);  // a bus swings wide round a sharp corner
    // Two more seconds under the driver's control: it must keep the throttle at exactly zero and
    // hold the bus within 0.1 m, not creep or set off again.
    for (int i = 0; i < 100; ++i) {
        const VehicleInput in = driver.update(bus->pose(), bus->forward_speed(), kDt);
        EXPECT_EQ(in.throttle, 0.0f);
        bus->set_input(in);
        world.step(kDt);
    }
    EXPECT_LT(glm::distance(bus->pose().position, d.end.position), 0.1f);
}

// Each path starts behind the bus, which stands at the origin facing +Z, so a turn towards -X is a
// right turn. The stops lie 60 m along a straight, 30 m past a corner, at the very last point, and
// only 4 m in front of the bus's origin.
INSTANTIATE_TEST_SUITE_P(
    Physics, AutoDriverStop,
    ::testing::Values(
        StopCase{"straight", {{0, 0, -2.4f}, {0, 0, 100}}, {0, 0, 60}},
        StopCase{"after_a_right_turn", {{0, 0, -2.4f}, {0, 0, 40}, {-40, 0, 40}}, {-30, 0, 40}},
        StopCase{
            "at_the_end_after_a_left_turn", {{0, 0, -2.4f}, {0, 0, 40}, {40, 0, 40}}, {40, 0, 40}},
        StopCase{"close_ahead", {{0, 0, -2.4f}, {0, 0, 100}}, {0, 0, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

struct LoopCase {
    const char* name;
    float corner_radius;
    float speed;
    float tolerance;  // worst distance from the path, metres
};
// Test output names the case.
void PrintTo(const LoopCase& c, std::ostream* os) {
    *os << c.name;
}

class AutoDriverLoop : public AutoDriverTest, public ::testing::WithParamInterface<LoopCase> {};

// The loop measures about 299 m with 12 m corners, some 25 s at 12 m/s, so 60 s leaves room for
// slowing in the bends while a bus that gets stuck still fails.
TEST_P(AutoDriverLoop, LapsTheRoadLoopOnItsLine) {
    const LoopCase& c = GetParam();
    AutoDriver driver(AutoDriver::for_vehicle(def));
    driver.set_path(road_loop(100, 60, c.corner_radius), true);
    driver.set_target_speed(c.speed);
    const Drive d = drive(driver, 90.0f, [&] { return driver.laps() >= 1; });
    EXPECT_EQ(driver.laps(), 1) << "after " << d.seconds << " s";
    EXPECT_LT(d.seconds, 60.0f);
    EXPECT_LT(d.worst_cross_track, c.tolerance);
    EXPECT_GT(d.lowest_up, 0.95f);
    EXPECT_LT(glm::length(glm::vec2(d.end.position.x, d.end.position.z)),
              10.0f);  // back at the start
}

// A bus cannot follow a corner of 0.5 m radius, so that case gets the wider tolerance and a lower
// speed.
INSTANTIATE_TEST_SUITE_P(Physics, AutoDriverLoop,
                         ::testing::Values(LoopCase{"rounded_corners", 12.0f, 12.0f, 2.5f},
                                           LoopCase{"sharp_corners", 0.5f, 10.0f, 6.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AutoDriverTest, TwentyMetreCircleWithoutRollingOver) {
    AutoDriverDef tuning = AutoDriver::for_vehicle(def);
    tuning.max_lateral_accel = 3.0f;  // moderate: about 7.5 m/s on this circle
    AutoDriver driver(tuning);
    driver.set_path(circle(20), true);
    // At 10 m/s this circle would take 10 * 10 / 20 = 5 m/s2 sideways, more than the 3 allowed, so
    // the driver has to hold the bus below its target. The check for more than 6 m/s makes sure it
    // does not crawl round instead.
    driver.set_target_speed(10.0f);
    const Drive d = drive(driver, 60.0f, [&] { return driver.laps() >= 1; });
    EXPECT_EQ(driver.laps(), 1);
    EXPECT_GT(bus->speed(), 6.0f);
    EXPECT_LT(d.worst_cross_track, 2.0f);
    EXPECT_GT(d.lowest_up, 0.95f);
    EXPECT_EQ(bus->wheels_in_contact(), 4);
}

TEST_F(AutoDriverTest, WithoutAPathItBrakes) {
    AutoDriver driver;
    const VehicleInput in = driver.update(bus->pose(), 3.0f, kDt);
    EXPECT_EQ(in.throttle, 0.0f);
    EXPECT_EQ(in.brake, 1.0f);
}

// Where the rear axle stands from the stop point on the ground, metres.
float axle_distance(const Pose& p, const AutoDriverDef& tuning, glm::vec3 stop) {
    const glm::vec3 axle = p.position + p.rotation * glm::vec3(0, 0, tuning.rear_axle_offset);
    return glm::length(glm::vec2(axle.x - stop.x, axle.z - stop.z));
}

// A 60 m circle through the origin, driven as an open route that ends back at its start.
std::vector<glm::vec3> round_trip() {
    std::vector<glm::vec3> points = circle(60);
    // Repeats the origin as point 40, so the route closes without the loop flag, and position
    // alone does not tell its start from its end.
    points.push_back(points.front());
    return points;
}

struct ArrivalCase {
    const char* name;
    std::vector<glm::vec3> path;
    std::optional<glm::vec3> stop;  // none: the end of the path
    bool arrives;
};
// Test output names the case.
void PrintTo(const ArrivalCase& c, std::ostream* os) {
    *os << c.name;
}

class AutoDriverArrival : public AutoDriverTest,
                          public ::testing::WithParamInterface<ArrivalCase> {};

TEST_P(AutoDriverArrival, ArrivesOnlyWithinTheToleranceOfWhereItStops) {
    const ArrivalCase& c = GetParam();
    const AutoDriverDef tuning = AutoDriver::for_vehicle(def);
    AutoDriver driver(tuning);
    driver.set_path(c.path, false);
    driver.set_target_speed(8.0f);
    driver.set_stop_point(c.stop);
    const glm::vec3 stop = c.stop.value_or(c.path.back());
    float seconds = 0;
    // A case that should not arrive runs the full 60 s, so a late arrival would be noticed as
    // well.
    while (seconds < 60 && !driver.arrived()) {
        bus->set_input(driver.update(bus->pose(), bus->forward_speed(), kDt));
        world.step(kDt);
        seconds += kDt;
    }
    EXPECT_EQ(driver.arrived(), c.arrives) << "after " << seconds << " s";
    if (c.arrives) {
        EXPECT_LT(axle_distance(bus->pose(), tuning, stop), 1.5f);
    }
    // Either way it ends standing, not driving on.
    EXPECT_LT(bus->speed(), 0.2f);
}

// The first bus starts at z = 0, already 20 m past its stop at -20, and must stand still without
// reporting an arrival. The round trip stops at point 20, (-120, 0, 0), about 188 m along, some 24
// s at 8 m/s.
INSTANTIATE_TEST_SUITE_P(
    Physics, AutoDriverArrival,
    ::testing::Values(
        ArrivalCase{"stop_point_behind", {{0, 0, -50}, {0, 0, 100}}, glm::vec3(0, 0, -20), false},
        ArrivalCase{"route_that_ends_where_it_starts", round_trip(), round_trip()[20], true},
        ArrivalCase{"end_of_an_open_path_without_a_stop_point",
                    {{0, 0, -2.4f}, {0, 0, 40}},
                    std::nullopt,
                    true}),
    [](const auto& info) { return std::string(info.param.name); });

struct LoopStopCase {
    const char* name;
    float brake_gain;  // 0: the default
    float speed;
};
// Test output names the case.
void PrintTo(const LoopStopCase& c, std::ostream* os) {
    *os << c.name;
}

class AutoDriverLoopStop : public AutoDriverTest,
                           public ::testing::WithParamInterface<LoopStopCase> {};

// A stop point on a loop is stopped at on the way round, not a lap later: an overshoot
// past it is braked off.
TEST_P(AutoDriverLoopStop, StopsOnTheFirstPass) {
    const LoopStopCase& c = GetParam();
    AutoDriverDef tuning = AutoDriver::for_vehicle(def);
    if (c.brake_gain > 0) tuning.brake_gain = c.brake_gain;
    AutoDriver driver(tuning);
    const std::vector<glm::vec3> path = circle(60);
    driver.set_path(path, true);
    driver.set_target_speed(c.speed);
    // Point 25 is five eighths of the way round, at about (-102, 0, -42), some 236 m along a 377 m
    // circle.
    driver.set_stop_point(path[25]);
    // A completed lap ends the drive too, so a missed stop fails at once and cannot pass as an
    // arrival on the second round.
    const Drive d = drive(driver, 90.0f, [&] { return driver.arrived() || driver.laps() > 0; });
    ASSERT_TRUE(driver.arrived()) << "after " << d.seconds << " s";
    EXPECT_EQ(driver.laps(), 0);
    EXPECT_LT(axle_distance(d.end, tuning, path[25]), 1.5f);
}

INSTANTIATE_TEST_SUITE_P(Physics, AutoDriverLoopStop,
                         ::testing::Values(LoopStopCase{"default_slow", 0, 6},
                                           LoopStopCase{"default_fast", 0, 14},
                                           LoopStopCase{"soft_brake_slow", 0.25f, 6},
                                           LoopStopCase{"soft_brake", 0.25f, 10},
                                           LoopStopCase{"soft_brake_fast", 0.25f, 14}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AutoDriverTest, TheVehicleOriginCanBeWhatStopsOnThePoint) {
    AutoDriverDef tuning = AutoDriver::for_vehicle(def);
    tuning.stop_reference = StopReference::origin;
    AutoDriver driver(tuning);
    driver.set_path({{0, 0, 0}, {0, 0, 100}}, false);
    driver.set_target_speed(10.0f);
    driver.set_stop_point(glm::vec3(0, 0, 50));
    const Drive d = drive(driver, 40.0f, [&] { return driver.arrived(); });
    ASSERT_TRUE(driver.arrived());
    // Measured from the bus's origin directly, with no axle offset; stopping by the rear axle
    // would put it off by that offset.
    EXPECT_LT(glm::length(glm::vec2(d.end.position.x, d.end.position.z - 50.0f)), 1.0f);
}

struct TuningCase {
    const char* name;
    float target_speed;
    float comfort_decel;
    float look_ahead_min;
};
// Test output names the case.
void PrintTo(const TuningCase& c, std::ostream* os) {
    *os << c.name;
}

class AutoDriverBadTuning : public ::testing::TestWithParam<TuningCase> {};

// Speeds and tunings that make no sense are clamped: one update is quick and gives usable
// inputs.
TEST_P(AutoDriverBadTuning, UpdatesStayBoundedAndFinite) {
    const TuningCase& c = GetParam();
    AutoDriverDef tuning;
    tuning.comfort_decel = c.comfort_decel;
    tuning.look_ahead_min = c.look_ahead_min;
    for (bool loop : {false, true}) {
        AutoDriver driver(tuning);
        driver.set_path({{0, 0, 0}, {0, 0, 50}, {50, 0, 50}, {50, 0, 0}}, loop);
        driver.set_target_speed(c.target_speed);
        driver.set_stop_point(glm::vec3(50, 0, 50));
        for (int i = 0; i < 3; ++i) {
            const VehicleInput in = driver.update(Pose{{0, 1, 0}}, 0.0f, kDt);
            EXPECT_TRUE(std::isfinite(in.throttle) && std::isfinite(in.brake) &&
                        std::isfinite(in.steer))
                << "loop " << loop;
            EXPECT_TRUE(std::isfinite(driver.planned_speed())) << "loop " << loop;
            // Holds even for an infinite target speed; a comparison with NaN would fail here as
            // well.
            EXPECT_LE(driver.planned_speed(), 100.0f);
        }
    }
}

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Each case spoils one value and leaves the others at 12 m/s, 2 and 6: the first three the speed,
// the next three the deceleration, the last the look-ahead.
INSTANTIATE_TEST_SUITE_P(Physics, AutoDriverBadTuning,
                         ::testing::Values(TuningCase{"infinite_speed", kInf, 2.0f, 6.0f},
                                           TuningCase{"huge_speed", 1e9f, 2.0f, 6.0f},
                                           TuningCase{"speed_not_a_number", kNaN, 2.0f, 6.0f},
                                           TuningCase{"no_comfort_decel", 12.0f, 0.0f, 6.0f},
                                           TuningCase{"negative_decel", 12.0f, -1.0f, 6.0f},
                                           TuningCase{"decel_not_a_number", 12.0f, kNaN, 6.0f},
                                           TuningCase{"infinite_look_ahead", 12.0f, 2.0f, kInf}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AutoDriverDeterminism, SameDriveTwiceEndsBitForBitTheSame) {
    // Builds everything anew on each call, so the two runs share no state. 1000 steps make 20 s of
    // driving.
    auto lap = [] {
        PhysicsWorld world;
        ColliderDef ground;
        ground.half_extents = {400, 0.5f, 400};
        ground.pose.position = {0, -0.5f, 0};
        world.create_static_collider(ground);
        Vehicle bus(world, VehicleDef{}, Pose{{0, 2.1f, 0}});
        AutoDriver driver(AutoDriver::for_vehicle(bus.def()));
        driver.set_path(road_loop(100, 60, 10), true);
        driver.set_target_speed(12);
        for (int i = 0; i < 20 * 50; ++i) {
            bus.set_input(driver.update(bus.pose(), bus.forward_speed(), kDt));
            world.step(kDt);
        }
        return bus.pose();
    };
    const Pose a = lap(), b = lap();
    // Compared exactly: a tolerance would hide small differences between the two runs.
    EXPECT_EQ(a.position, b.position);
    EXPECT_EQ(a.rotation, b.rotation);
}

}  // namespace
}  // namespace mr::physics
