// Driving costs, through the whole engine (Game + PhysicsSystem + the level's scene):
//
//   BM_PhysicsStepBusyLevel   one physics step of a level with 8 buses (1 driving),
//                             300 static colliders and 60 trigger zones; target < 0.5 ms
//   BM_WorldStepBusyLevel     the same scene's physics world stepped on its own, without
//                             the engine: the step above should cost at most 1.2x this
//   BM_EngineStepStaticBoxes/N, BM_WorldStepStaticBoxes/N
//                             N static boxes and a few crates, stepped through the
//                             engine and by the world alone: static colliders cost the
//                             engine nothing per step, so the gap does not grow with N
//   BM_FrameBusyLevel         one whole 0.02 s frame of that level (one physics step and
//                             every other callback of the frame)
//   BM_LapTestGround          the computer driver laps the test ground on 1/60 s frames;
//                             counter x_real_time = game seconds per wall second, target >= 200

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include <nlohmann/json.hpp>

#include "bench_support.h"
#include "level/bus_controller.h"
#include "level/level_builder.h"
#include "level/road_network.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "platform/physics_components.h"
#include "scenes/game_setup.h"
#include "state/keys.h"

namespace {

using namespace mr;
using nlohmann::json;

using mr::bench::quiet;

// A level on a straight road with 300 solid boxes and 60 trigger zones beside it, from
// the game's prefabs.
json busy_level() {
    json objects = json::array();
    objects.push_back({{"prefab", "prefabs/ground.json"}});
    objects.push_back(
        {{"prefab", "prefabs/road_network.json"},
         {"overrides",
          {{"RoadNetwork/roads",
            json::array({{{"width", 9}, {"points", json::array({{0, -200}, {0, 200}})}}})}}}});
    json buses = json::array();
    for (int n = 1; n <= 8; ++n) {
        buses.push_back("Bus" + std::to_string(n));
        objects.push_back({{"prefab", "prefabs/buses/bus" + std::to_string(n) + ".json"},
                           {"position", {0, 0, -120}}});
    }
    objects.push_back(
        {{"name", "GameManager"}, {"components", {{{"type", "InstBus"}, {"Buses", buses}}}}});
    objects.push_back({{"prefab", "prefabs/camera_rig.json"}});
    for (int i = 0; i < 300; ++i) {
        const float side = i % 2 ? 1.0f : -1.0f;
        objects.push_back(
            {{"prefab", "prefabs/barrier.json"},
             {"name", "Box" + std::to_string(i)},
             {"position",
              {side * (8.0f + static_cast<float>(i % 7) * 3.0f), 0,
               -150.0f + static_cast<float>(i)}},
             {"overrides",
              {{"BoxCollider/size", {1.0, 1.5, 1.0}}, {"BoxCollider/center", {0, 0.75, 0}}}}});
    }
    for (int i = 0; i < 60; ++i)
        objects.push_back({{"prefab", "prefabs/tutorial_zone.json"},
                           {"name", "Zone" + std::to_string(i)},
                           {"position", {0.0f, 0, -150.0f + 5.0f * static_cast<float>(i)}},
                           {"overrides", {{"Trigger/BoxCollider/size", {8, 3, 3}}}}});
    return json{{"objects", objects}};
}

// Starts a game in a scene built from `doc` with bus 1 driving ahead at full throttle.
std::unique_ptr<Game> start_busy(const json& doc) {
    auto game = std::make_unique<Game>(quiet());
    game::register_game(*game);
    game->prefs().set_int(game::keys::kSelectedBusNo, game::kFirstBus);
    game->prefs().set_int(game::keys::kDriveMode, game::drive_mode::kDrive);
    game->scenes().registry().add("Busy", [doc](Game& g) {
        game::write_level_start_keys(g);
        SceneFileLoader(g).load(doc, "busy level");
    });
    game->boot("Busy");
    game->input().feed_key_down("up");
    for (int i = 0; i < 120; ++i) game->frame(1.0 / 60);
    return game;
}

void BM_PhysicsStepBusyLevel(benchmark::State& state) {
    auto game = start_busy(busy_level());
    auto& physics = PhysicsSystem::of(*game);
    auto* bus = game::BusController::active(*game);
    const physics::Pose start = bus->vehicle()->pose();
    int steps = 0;
    for (auto _ : state) {
        physics.step(0.02f);
        // Back to the start every 8 s of driving, so the bus keeps crossing the zones
        // between the boxes instead of leaving the level.
        if (++steps % 400 == 0) {
            state.PauseTiming();
            bus->vehicle()->reset(start);
            state.ResumeTiming();
        }
    }
    state.counters["colliders"] = 300;
    state.counters["triggers"] = 60;
}
BENCHMARK(BM_PhysicsStepBusyLevel)->Unit(benchmark::kMicrosecond);

void BM_WorldStepBusyLevel(benchmark::State& state) {
    auto game = start_busy(busy_level());
    auto& world = PhysicsSystem::of(*game).world();
    auto* bus = game::BusController::active(*game);
    const physics::Pose start = bus->vehicle()->pose();
    int steps = 0;
    for (auto _ : state) {
        world.step(0.02f);
        if (++steps % 400 == 0) {
            state.PauseTiming();
            bus->vehicle()->reset(start);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_WorldStepBusyLevel)->Unit(benchmark::kMicrosecond);

// N static boxes in rows beside a ground plane, and eight crates sliding across it.
std::unique_ptr<Game> start_static_boxes(int n) {
    auto game = std::make_unique<Game>(quiet());
    game->scenes().registry().add("Boxes", [n](Game& g) {
        auto& ground = g.create_object("Ground");
        ground.transform().set_position({0, -0.5f, 0});
        ground.add_component<BoxCollider>().size = {400, 1, 400};
        auto& town = g.create_object("Town");
        for (int i = 0; i < n; ++i) {
            auto& house = g.create_object("House" + std::to_string(i), &town);
            house.transform().set_local_position({20.0f + 6.0f * static_cast<float>(i % 30), 1.5f,
                                                  -150.0f + 6.0f * static_cast<float>(i / 30)});
            house.add_component<BoxCollider>().size = {3, 3, 3};
        }
        for (int i = 0; i < 8; ++i) {
            auto& crate = g.create_object("Crate" + std::to_string(i));
            crate.transform().set_position({-20.0f + 4.0f * static_cast<float>(i), 0.5f, 0});
            crate.add_component<BoxCollider>();
            crate.add_component<Rigidbody>().drag = 0.0f;
        }
    });
    game->boot("Boxes");
    game->frame(1.0 / 60);
    return game;
}

// Keeps the crates sliding so that something moves on every step.
void push_crates(Game& game) {
    for (Rigidbody* rb : game.find_objects_of_type<Rigidbody>()) rb->set_velocity({0, 0, 4});
    for (Rigidbody* rb : game.find_objects_of_type<Rigidbody>())
        rb->teleport({rb->transform().position().x, 0.5f, 0}, Quat(1, 0, 0, 0));
}

// Steps the static-box scene through `step` (the engine's or the world's own), pushing
// the crates again every 50 steps outside the timing so the bodies stay awake.
template <typename Step>
void step_static_boxes(benchmark::State& state, Step step) {
    auto game = start_static_boxes(static_cast<int>(state.range(0)));
    int steps = 0;
    for (auto _ : state) {
        if (steps++ % 50 == 0) {
            state.PauseTiming();
            push_crates(*game);
            state.ResumeTiming();
        }
        step(*game);
    }
    state.counters["static_colliders"] = static_cast<double>(state.range(0));
}

void BM_EngineStepStaticBoxes(benchmark::State& state) {
    step_static_boxes(state, [](Game& g) { PhysicsSystem::of(g).step(0.02f); });
}
BENCHMARK(BM_EngineStepStaticBoxes)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);

void BM_WorldStepStaticBoxes(benchmark::State& state) {
    step_static_boxes(state, [](Game& g) { PhysicsSystem::of(g).world().step(0.02f); });
}
BENCHMARK(BM_WorldStepStaticBoxes)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);

void BM_FrameBusyLevel(benchmark::State& state) {
    auto game = start_busy(busy_level());
    auto* bus = game::BusController::active(*game);
    const physics::Pose start = bus->vehicle()->pose();
    int frames = 0;
    for (auto _ : state) {
        game->frame(0.02);
        if (++frames % 400 == 0) {
            state.PauseTiming();
            bus->vehicle()->reset(start);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_FrameBusyLevel)->Unit(benchmark::kMicrosecond);

void BM_LapTestGround(benchmark::State& state) {
    double game_seconds = 0, wall_seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Game game(quiet());
        game::register_game(game);
        game.prefs().set_int(game::keys::kSelectedBusNo, game::kFirstBus);
        game.prefs().set_int(game::keys::kDriveMode, game::drive_mode::kDrive);
        game.boot(game::kTestGroundScene);
        for (int i = 0; i < 3; ++i) game.frame(1.0 / 60);
        auto* bus = game::BusController::active(game);
        auto* roads = game::RoadNetwork::find(game);
        if (!bus || !roads || roads->roads.empty()) {
            state.SkipWithError("the test ground has no bus or no road");
            return;
        }
        bus->drive_by_computer(roads->roads[0].points, 11.0f, std::nullopt, true);
        const double t0 = game.time().time();
        state.ResumeTiming();
        const auto w0 = std::chrono::steady_clock::now();
        while (bus->computer_laps() < 1 && game.time().time() - t0 < 300) game.frame(1.0 / 60);
        wall_seconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
        game_seconds += game.time().time() - t0;
        if (bus->computer_laps() < 1) state.SkipWithError("no lap within 300 s of game time");
    }
    state.counters["lap_game_s"] =
        benchmark::Counter(game_seconds, benchmark::Counter::kAvgIterations);
    state.counters["x_real_time"] = wall_seconds > 0 ? game_seconds / wall_seconds : 0;
}
BENCHMARK(BM_LapTestGround)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
