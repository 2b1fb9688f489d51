// Vehicle: drive train, gearbox, brakes, limits, wheels and the JSON tuning.

#include <cmath>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/physics/vehicle.h"
#include "platform/physics/world.h"

namespace mr::physics {
namespace {

constexpr float kDt = 1.0f / 50.0f;
// Multiplying by this turns km/h into m/s: 50 * kKmh is about 13.9.
constexpr float kKmh = 1.0f / 3.6f;

// The result is the cosine of the tilt from vertical, so a limit of 0.98 allows about 11 degrees
// and 0.97 about 14.
float up_y(const Pose& p) {
    return (p.rotation * glm::vec3(0, 1, 0)).y;
}

// A flat ground and one vehicle settled on it, facing +Z.
class VehicleTest : public ::testing::Test {
protected:
    // Puts the ground's top face at y = 0, spawns the vehicle above it and lets it drop for 75
    // steps without input. Fixtures with their own tuning override SetUp() and call this once
    // instead of the base version, so there is just one ground and one vehicle.
    void build(const VehicleDef& def) {
        ColliderDef ground;
        ground.half_extents = {1000, 0.5f, 1000};
        ground.pose.position = {0, -0.5f, 0};
        world.create_static_collider(ground);
        vehicle = std::make_unique<Vehicle>(world, def,
                                            Pose{{0, def.chassis_half_extents.y + 0.7f, 0}}, 42);
        run(1.5f);
    }
    void SetUp() override { build(VehicleDef{}); }

    // Steps for `seconds`, tracking the lowest up-vector height (1 upright, 0 on its side).
    void run(float seconds, VehicleInput in = {}) {
        // The input stays set after the run ends. Calling run() without one passes a default
        // VehicleInput, which is how the tests let go of the pedals.
        vehicle->set_input(in);
        // The quotient is rounded, not truncated, because a float result just under a whole number
        // would lose a step: 0.1 s has to give 5 steps.
        for (int i = 0; i < static_cast<int>(std::lround(seconds / kDt)); ++i) {
            world.step(kDt);
            lowest_up = std::min(lowest_up, up_y(vehicle->pose()));
        }
    }
    // Steps with `in` until `done()` or the time runs out; returns the seconds taken.
    template <typename Done>
    float run_until(VehicleInput in, float limit, Done done) {
        // The condition is tested before each step, so one that already holds returns 0. Running
        // out of time returns about `limit`, which callers detect by expecting a smaller value.
        vehicle->set_input(in);
        float t = 0.0f;
        while (t < limit && !done()) {
            world.step(kDt);
            t += kDt;
            lowest_up = std::min(lowest_up, up_y(vehicle->pose()));
        }
        return t;
    }

    // Declared before the vehicle so that it is destroyed after it; the vehicle is built on this
    // world.
    PhysicsWorld world;
    std::unique_ptr<Vehicle> vehicle;
    // Never reset within a test, so it also covers the initial drop and every earlier run.
    float lowest_up = 1.0f;
};

VehicleInput throttle(float t) {
    VehicleInput in;
    in.throttle = t;
    return in;
}

TEST_F(VehicleTest, SettlesOnItsWheels) {
    EXPECT_EQ(vehicle->wheel_count(), 4u);
    EXPECT_EQ(vehicle->wheels_in_contact(), 4);
    EXPECT_NEAR(vehicle->speed(), 0.0f, 0.05f);
    for (std::size_t i = 0; i < vehicle->wheel_count(); ++i) {
        const WheelState w = vehicle->wheel(i);
        EXPECT_TRUE(w.in_contact);
        EXPECT_NEAR(w.pose.position.y, 0.5f, 0.05f) << "wheel " << i;  // its radius
        EXPECT_NEAR(w.contact_point.y, 0.0f, 0.01f);
    }
    // Front wheels (+Z) on the left (+X) and right (-X).
    EXPECT_GT(vehicle->wheel(0).pose.position.z, 0.0f);
    EXPECT_GT(vehicle->wheel(0).pose.position.x, 0.0f);
    EXPECT_LT(vehicle->wheel(1).pose.position.x, 0.0f);
}

TEST_F(VehicleTest, FullThrottleReachesFiftyInAboutTenSecondsStraightAhead) {
    // A timeout gives t of about 20 and fails the upper bound below, so the reached speed needs no
    // check of its own.
    const float t =
        run_until(throttle(1), 20.0f, [&] { return vehicle->forward_speed() >= 50 * kKmh; });
    EXPECT_GT(t, 6.0f);
    EXPECT_LT(t, 13.0f);
    EXPECT_GT(vehicle->pose().position.z, 30.0f);
    EXPECT_NEAR(vehicle->pose().position.x, 0.0f, 0.5f);
    EXPECT_GE(vehicle->gear(), 3);
    EXPECT_GT(lowest_up, 0.98f);
}

// WithParamInterface is used instead of TestWithParam because VehicleTest already derives from
// testing::Test, and a second copy of that base would be ambiguous.
class GearChange : public VehicleTest, public ::testing::WithParamInterface<float> {
protected:
    void SetUp() override {
        VehicleDef def;
        def.gear_change_time = GetParam();
        build(def);
    }
};

TEST_P(GearChange, CutsTheDriveForExactlyTheShiftTime) {
    vehicle->set_input(throttle(1));
    int steps = 0;
    // The cap of 1000 steps (20 s) turns a gearbox that never shifts into a failure at the ASSERT
    // after the loop instead of a hang.
    while (!vehicle->shifting() && steps < 1000) {
        world.step(kDt);
        ++steps;
        // Checked again after the step, because the step that starts the shift already has its
        // drive cut.
        if (!vehicle->shifting()) {
            ASSERT_GT(vehicle->effective_throttle(), 0.0f);
        }
    }
    ASSERT_TRUE(vehicle->shifting());
    // While shifting, gear() still reports the old gear; the new one shows only when the shift has
    // ended.
    EXPECT_EQ(vehicle->gear(), 1);
    int shifting_steps = 0;
    while (vehicle->shifting()) {
        EXPECT_EQ(vehicle->effective_throttle(), 0.0f);
        EXPECT_EQ(vehicle->drive_force(), 0.0f);
        world.step(kDt);
        ++shifting_steps;
    }
    // A shift of 0.3 s should take 15 steps and one of 1.0 s should take 50. One step either way
    // is accepted, plus a little for float rounding.
    EXPECT_NEAR(shifting_steps * kDt, GetParam(), kDt + 1e-4f);
    EXPECT_EQ(vehicle->gear(), 2);
    world.step(kDt);
    EXPECT_GT(vehicle->effective_throttle(), 0.9f);
    EXPECT_GT(vehicle->drive_force(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Physics, GearChange, ::testing::Values(0.3f, 1.0f));

TEST_F(VehicleTest, ReverseEngagesOnlyWhenNearlyStoppedAndDrivesBackwards) {
    run(4.0f, throttle(1));
    ASSERT_GT(vehicle->forward_speed(), 5.0f);
    VehicleInput back = throttle(1);
    back.reverse = true;
    // Asking for reverse at more than 5 m/s must neither change into it nor push forward, so the
    // gear stays positive and the throttle has no effect.
    run(0.5f, back);  // still rolling forward: no drive at all
    EXPECT_GT(vehicle->gear(), 0);
    EXPECT_EQ(vehicle->effective_throttle(), 0.0f);

    VehicleInput stop;
    stop.brake = 1;
    stop.reverse = true;
    // Brings the vehicle down to a crawl with reverse still requested, so that the next run can
    // engage it.
    run_until(stop, 10.0f, [&] { return vehicle->forward_speed() < 0.5f; });
    run(8.0f, back);
    EXPECT_EQ(vehicle->gear(), -1);
    EXPECT_LT(vehicle->forward_speed(), -3.0f);
    // Backward speed is negative, so this is the upper limit on reversing, with 0.3 m/s of
    // tolerance.
    EXPECT_GE(vehicle->forward_speed(), -vehicle->def().reverse_top_speed - 0.3f);
    EXPECT_LT(vehicle->drive_force(), 0.0f);
    EXPECT_LT(vehicle->pose().position.z, 40.0f);

    // `stop` still has reverse set; only the throttle input after it releases the request.
    run(1.0f, stop);
    run(3.0f, throttle(1));  // reverse released: forward again
    EXPECT_GE(vehicle->gear(), 1);
    EXPECT_GT(vehicle->forward_speed(), 0.5f);
}

TEST_F(VehicleTest, BrakesFromFiftyToRestUprightAndStaysThere) {
    run_until(throttle(1), 20.0f, [&] { return vehicle->forward_speed() >= 50 * kKmh; });
    const float z0 = vehicle->pose().position.z;
    VehicleInput brake;
    brake.brake = 1;
    // Stopping from 13.9 m/s in under 4 s needs an average deceleration of about 3.5 m/s² or more.
    const float t = run_until(brake, 10.0f, [&] { return vehicle->speed() < 0.05f; });
    EXPECT_LT(t, 4.0f);
    EXPECT_LT(vehicle->pose().position.z - z0, 30.0f);
    EXPECT_GT(lowest_up, 0.97f);
    const glm::vec3 rest = vehicle->pose().position;
    // The brake stays on for two more seconds to show that the vehicle does not creep or rock away
    // from where it stopped.
    run(2.0f, brake);
    EXPECT_LT(glm::distance(vehicle->pose().position, rest), 0.05f);
}

TEST_F(VehicleTest, CoastingSlowsDown) {
    run(6.0f, throttle(1));
    const float v = vehicle->forward_speed();
    // All controls are released here. The vehicle must lose at least 0.4 m/s in 5 s and yet still
    // be rolling, which bounds the drag from both sides.
    run(5.0f);
    EXPECT_LT(vehicle->forward_speed(), v - 0.4f);
    EXPECT_GT(vehicle->forward_speed(), 0.0f);
}

class OverBraked : public VehicleTest {
protected:
    void SetUp() override {
        VehicleDef def;
        def.brake_force = 400000.0f;  // far beyond what the tyres can grip
        build(def);
    }
};

TEST_F(OverBraked, LockedWheelsShowSlipThatEndsWithTheBrake) {
    run(6.0f, throttle(1));
    VehicleInput brake;
    brake.brake = 1;
    // Ten steps are enough to lock the wheels while the vehicle is still moving; slip is read
    // before it can come to rest.
    run(0.2f, brake);
    EXPECT_GT(vehicle->wheel(0).slip, 0.3f);
    run(0.2f);
    EXPECT_LT(vehicle->wheel(0).slip, 0.05f);
}

TEST_F(VehicleTest, SteeringRightTurnsTowardsMinusXAndIsRateLimited) {
    VehicleInput in = throttle(0.5f);
    in.steer = 1.0f;
    run(0.1f, in);
    // After 5 steps the angle should still be climbing at steer_speed, not already at the full
    // lock that was asked for.
    EXPECT_NEAR(vehicle->steer_angle(), vehicle->def().steer_speed * 0.1f, 0.03f);
    run(5.0f, in);
    // The vehicle faces +Z with +X on its left, so a right turn carries it towards -X.
    EXPECT_LT(vehicle->pose().position.x, -2.0f);
    EXPECT_GT(vehicle->steer_angle(), 0.3f);
}

class TopSpeed : public VehicleTest {
protected:
    void SetUp() override {
        VehicleDef def;
        def.top_speed = 12.0f;
        build(def);
    }
};

TEST_F(TopSpeed, ThrottleHeldNeverPassesIt) {
    float highest = 0.0f;
    vehicle->set_input(throttle(1));
    // Forty seconds at full throttle. The peak is tracked on every step, so a brief overshoot
    // beyond 12.36 m/s fails even if the speed settles later; the final speed must still exceed
    // 11.4.
    for (int i = 0; i < 40 * 50; ++i) {
        world.step(kDt);
        highest = std::max(highest, vehicle->forward_speed());
    }
    EXPECT_LT(highest, 12.0f * 1.03f);
    EXPECT_GT(vehicle->forward_speed(), 12.0f * 0.95f);
}

TEST_F(VehicleTest, ParkedVehicleSleepsAndWakesForTheThrottle) {
    VehicleInput hold;
    hold.handbrake = true;
    // The handbrake holds the vehicle still long enough for its body to fall asleep.
    run(4.0f, hold);
    EXPECT_TRUE(world.is_sleeping(vehicle->body()));
    const glm::vec3 parked = vehicle->pose().position;
    // Nothing but the new input touches the sleeping body, so the throttle alone has to wake it.
    run(1.0f, throttle(1));
    EXPECT_FALSE(world.is_sleeping(vehicle->body()));
    EXPECT_GT(vehicle->pose().position.z, parked.z + 0.3f);
}

TEST_F(VehicleTest, ResetPutsItBackAtRestInFirstGear) {
    run(8.0f, throttle(1));
    // Without a higher gear beforehand, finding first gear after the reset would prove nothing.
    ASSERT_GT(vehicle->gear(), 1);
    vehicle->reset(Pose{{10, 2.1f, 10}});
    // Gear and shift state are read before any step, so reset() itself must have restored them.
    // The run that follows also releases the throttle.
    EXPECT_EQ(vehicle->gear(), 1);
    EXPECT_FALSE(vehicle->shifting());
    run(2.0f);
    EXPECT_NEAR(vehicle->pose().position.x, 10.0f, 0.1f);
    EXPECT_LT(vehicle->speed(), 0.1f);
}

TEST_F(VehicleTest, ChassisCollisionsCarryTheVehicleUserValue) {
    ColliderDef wall;
    wall.half_extents = {5, 2, 0.5f};
    wall.pose.position = {0, 2, 15};
    wall.user = 7;
    // Creation order matters: the wall comes after the chassis, and the checks below expect the
    // chassis as side a.
    world.create_static_collider(wall);
    const CollisionEvent* hit = nullptr;
    // Keeps copies of the events, because the world's list is read afresh after each step and the
    // checks run after the loop.
    std::vector<CollisionEvent> seen;
    vehicle->set_input(throttle(1));
    for (int i = 0; i < 10 * 50 && !hit; ++i) {
        world.step(kDt);
        // `hit` is taken again after every push_back, since a growing vector may move its
        // elements. With several enter events in one step, the last one is checked.
        for (const CollisionEvent& e : world.collision_events())
            if (e.phase == ContactPhase::enter) seen.push_back(e), hit = &seen.back();
    }
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->user_a, 42u);  // the chassis was created before the wall
    EXPECT_EQ(hit->body_user_a, 42u);
    EXPECT_EQ(hit->user_b, 7u);
    EXPECT_GT(hit->relative_velocity.z, 3.0f);  // a (the bus, heading +Z) minus b (the wall)
}

// --- JSON --------------------------------------------------------------------------

TEST(VehicleJson, RoundTripsAndKeepsDefaultsForMissingKeys) {
    VehicleDef def;
    def.name = "test";
    def.mass = 5000;
    def.gear_ratios = {3, 2, 1};
    // A default definition has an empty wheel list, so it is filled in here to have a wheel that
    // can be changed.
    def.wheels = effective_wheels(def);
    def.wheels[0].radius = 0.4f;
    const VehicleDef back = nlohmann::json(def).get<VehicleDef>();
    // Comparing the JSON forms covers every serialized field without needing an equality operator
    // on VehicleDef.
    EXPECT_EQ(nlohmann::json(back), nlohmann::json(def));

    const auto partial =
        nlohmann::json::parse(R"({"mass": 3000, "top_speed_kmh": 72, "max_steer_angle_deg": 30})");
    // The JSON uses km/h and degrees while the struct holds m/s and radians: 72 / 3.6 = 20, and 30
    // degrees is 0.5236.
    const VehicleDef p = partial.get<VehicleDef>();
    EXPECT_EQ(p.mass, 3000.0f);
    EXPECT_NEAR(p.top_speed, 20.0f, 1e-4f);
    EXPECT_NEAR(p.max_steer_angle, 0.5236f, 1e-3f);
    EXPECT_EQ(p.gear_ratios, VehicleDef{}.gear_ratios);
    EXPECT_TRUE(p.wheels.empty());
    EXPECT_EQ(effective_wheels(p).size(), 4u);

    EXPECT_THROW(nlohmann::json::parse(R"({"mass": "heavy"})").get<VehicleDef>(),
                 nlohmann::json::exception);
}

TEST(VehicleJson, EveryBusTypeInTheAssetsDrivesAndStops) {
    std::ifstream file(std::string(MR_DEFAULT_ASSET_DIR) + "/vehicles/bus_types.json");
    ASSERT_TRUE(file.is_open());
    const auto doc = nlohmann::json::parse(file);
    const auto types = doc.at("bus_types").get<std::vector<VehicleDef>>();
    // Pins the number of entries, so adding or removing a bus type in the asset file means
    // changing this value too.
    ASSERT_EQ(types.size(), 8u);
    for (const VehicleDef& def : types) {
        SCOPED_TRACE(def.name);
        // Each type gets its own world, so no earlier vehicle is in the way.
        PhysicsWorld world;
        ColliderDef ground;
        ground.half_extents = {500, 0.5f, 500};
        ground.pose.position = {0, -0.5f, 0};
        world.create_static_collider(ground);
        Vehicle v(world, def, Pose{{0, def.chassis_half_extents.y + 0.7f, 0}});
        // 75 steps are 1.5 s, the same settling time the VehicleTest fixture uses.
        for (int i = 0; i < 75; ++i) world.step(kDt);
        EXPECT_EQ(static_cast<std::size_t>(v.wheels_in_contact()), v.wheel_count());
        VehicleInput in;
        in.throttle = 1;
        v.set_input(in);
        float t = 0;
        while (v.forward_speed() < 50 * kKmh && t < 15) world.step(kDt), t += kDt;
        EXPECT_LT(t, 12.0f);
        in = {};
        in.brake = 1;
        v.set_input(in);
        // Starts after the acceleration, so unlike the fixture's lowest_up it measures the pitch
        // under braking only.
        float lowest = 1;
        // `t` is reused as the braking clock. The loop gives up at 6 s, which then fails the 4 s
        // limit below.
        for (t = 0; v.speed() > 0.05f && t < 6; t += kDt) {
            world.step(kDt);
            lowest = std::min(lowest, up_y(v.pose()));
        }
        EXPECT_LT(t, 4.0f);
        EXPECT_GT(lowest, 0.97f);
    }
}

}  // namespace
}  // namespace mr::physics
