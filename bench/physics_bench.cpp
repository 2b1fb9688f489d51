// Physics benchmarks: a level-sized world step, and how fast a computer-driven bus laps.
//
//   BM_LevelStep        one 1/50 s step of 8 buses (1 driving, 7 parked and asleep),
//                       300 static boxes and 60 trigger zones. Target: under 0.5 ms.
//   BM_LevelStepAllAwake  the same with every bus driving, for comparison.
//   BM_AutoDriverLap    one bus lapping a 100 x 60 m loop; the sim_per_wall counter is
//                       simulated seconds per wall-clock second. Target: at least 200.

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/physics/auto_driver.h"
#include "platform/physics/vehicle.h"
#include "platform/physics/world.h"

namespace {

using namespace mr::physics;

constexpr float kDt = 1.0f / 50.0f;

// Points of a closed rounded rectangle, x from -100 to 0 and z from -30 to 30: five points on each
// quarter-circle corner, 20 in all. The straights have no points of their own; they are the gaps
// between corners. The last point (0, -18) joins the first (0, 18) through the origin, where the
// driving bus starts.
std::vector<glm::vec3> road_loop() {
    constexpr float w = 100, hz = 30, r = 12;
    const glm::vec2 centres[4] = {{-r, hz - r}, {-w + r, hz - r}, {-w + r, -hz + r}, {-r, -hz + r}};
    std::vector<glm::vec3> points;
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i <= 4; ++i) {
            // Corner k covers the quarter turn from k * 90 degrees; k = 1, i = 2 gives 135
            // degrees, the middle of the second corner.
            const float a = std::numbers::pi_v<float> / 2 * (static_cast<float>(k) + i / 4.0f);
            points.push_back({centres[k].x + r * std::cos(a), 0, centres[k].y + r * std::sin(a)});
        }
    return points;
}

// A level: ground, a town of boxes outside the loop, trigger zones along the road.
struct Level {
    explicit Level(int driving) {
        ColliderDef ground;
        ground.half_extents = {400, 0.5f, 400};
        // With a half height of 0.5 the centre goes to -0.5, which puts the top of the ground at y
        // = 0.
        ground.pose.position = {0, -0.5f, 0};
        world.create_static_collider(ground);
        // 299 houses and the ground make the 300 static boxes. They stand in columns of x = 20 to
        // 160, clear of the loop, whose largest x is 0. The centre height equals the half height,
        // so each rests on the ground.
        for (int i = 0; i < 299; ++i) {
            ColliderDef house;
            house.half_extents = {3, 2.0f + static_cast<float>(i % 4), 3};
            house.pose.position = {20.0f + 10.0f * static_cast<float>(i % 15), house.half_extents.y,
                                   -100.0f + 10.0f * static_cast<float>(i / 15)};
            // Houses count from 1000, zones from 2000 and buses from 0, so the user values never
            // overlap.
            house.user = 1000 + static_cast<std::uint64_t>(i);
            world.create_static_collider(house);
        }
        const std::vector<glm::vec3> loop = road_loop();
        // The loop has 20 points, so each gets three zones, shifted by 0, 1 and 2 m in z. Zone 45
        // sits at point 5, shifted by 2.
        for (int i = 0; i < 60; ++i) {
            ColliderDef zone;
            zone.is_trigger = true;
            zone.half_extents = {4, 2, 2};
            const glm::vec3 at = loop[static_cast<std::size_t>(i) % loop.size()];
            zone.pose.position = {at.x, 2, at.z + static_cast<float>(i / 20)};
            zone.user = 2000 + static_cast<std::uint64_t>(i);
            world.create_static_collider(zone);
        }
        const VehicleDef def;
        for (int i = 0; i < 8; ++i) {
            // Bus 0 starts on the loop's x = 0 side. The others stand inside the loop in a row 9 m
            // apart, from x = -71 to -17, out of its way.
            const Pose start = i == 0 ? Pose{{0, 2.1f, 0}}
                                      : Pose{{-80.0f + 9.0f * static_cast<float>(i), 2.1f, 0}};
            buses.push_back(
                std::make_unique<Vehicle>(world, def, start, static_cast<std::uint64_t>(i)));
            // Each bus carries a front sensor, like the game's.
            ColliderDef front;
            front.half_extents = {1.0f, 0.5f, 0.3f};
            front.pose.position = {0, 0, def.chassis_half_extents.z};
            world.create_collider(buses.back()->body(), front);
            // Drivers are added in step with the buses, so index i means the same bus in both
            // vectors.
            drivers.emplace_back(AutoDriver::for_vehicle(def));
            drivers.back().set_path(road_loop(), true);
            drivers.back().set_target_speed(i < driving ? 12.0f : 0.0f);
        }
        // Must be set before the settling steps, since step() steers only the first `active`
        // buses. Those 200 steps are 4 s of simulation, so the driving buses are already under way
        // when timing starts.
        active = driving;
        // Let the parked buses settle and fall asleep.
        for (int i = 0; i < 4 * 50; ++i) step();
    }

    void step() {
        // Parked buses get no input at all, which leaves them free to sleep.
        for (int i = 0; i < active; ++i) {
            Vehicle& bus = *buses[static_cast<std::size_t>(i)];
            bus.set_input(
                drivers[static_cast<std::size_t>(i)].update(bus.pose(), bus.forward_speed(), kDt));
        }
        world.step(kDt);
    }

    // Declared before the vehicles, so it is destroyed after them; they are built with a reference
    // to it.
    PhysicsWorld world;
    std::vector<std::unique_ptr<Vehicle>> buses;
    std::vector<AutoDriver> drivers;
    int active = 0;
};

void BM_LevelStep(benchmark::State& state) {
    Level level(static_cast<int>(state.range(0)));
    std::size_t events = 0;
    for (auto _ : state) {
        level.step();
        events += level.world.trigger_events().size() + level.world.collision_events().size();
    }
    // Counted once after the timed loop, as a check on the set-up: with one bus driving, seven
    // should be asleep.
    int asleep = 0;
    for (const auto& bus : level.buses) asleep += level.world.is_sleeping(bus->body()) ? 1 : 0;
    state.counters["asleep"] = asleep;
    state.counters["events_per_step"] =
        benchmark::Counter(static_cast<double>(events), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LevelStep)->Arg(1)->Unit(benchmark::kMicrosecond);
// The same function under a second name; the argument is the number of buses driving.
BENCHMARK(BM_LevelStep)->Name("BM_LevelStepAllAwake")->Arg(8)->Unit(benchmark::kMicrosecond);

void BM_AutoDriverLap(benchmark::State& state) {
    PhysicsWorld world;
    ColliderDef ground;
    ground.half_extents = {400, 0.5f, 400};
    ground.pose.position = {0, -0.5f, 0};
    world.create_static_collider(ground);
    Vehicle bus(world, VehicleDef{}, Pose{{0, 2.1f, 0}});
    AutoDriver driver(AutoDriver::for_vehicle(bus.def()));
    driver.set_path(road_loop(), true);
    driver.set_target_speed(12.0f);
    for (auto _ : state) {
        bus.set_input(driver.update(bus.pose(), bus.forward_speed(), kDt));
        world.step(kDt);
    }
    // This kind of counter multiplies the value by the iterations and divides by the measured
    // time. A step of 100 microseconds gives 0.02 / 0.0001 = 200, exactly the target.
    state.counters["sim_per_wall"] =
        benchmark::Counter(kDt, benchmark::Counter::kIsIterationInvariantRate);
    // A total over the whole run, so it grows with the number of iterations; it shows that the bus
    // really gets round.
    state.counters["laps"] = driver.laps();
}
BENCHMARK(BM_AutoDriverLap)->Unit(benchmark::kMicrosecond);

}  // namespace
