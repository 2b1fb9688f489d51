// Driving costs, through the whole engine (Game + PhysicsSystem + the level's scene):
//
//   BM_PhysicsStepBusyLevel   one physics step of a level with 8 buses (1 driving),
//                             300 static colliders and 60 trigger zones; target < 0.5 ms
//   BM_FrameBusyLevel         one whole 0.02 s frame of that level (one physics step and
//                             every other callback of the frame)
//   BM_LapTestGround          the computer driver laps the test ground on 1/60 s frames;
//                             counter x_real_time = game seconds per wall second, target >= 200

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include <nlohmann/json.hpp>

#include "level/bus_controller.h"
#include "level/level_builder.h"
#include "level/road_network.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "platform/physics_components.h"
#include "scenes/game_setup.h"

namespace {

using namespace mr;
using nlohmann::json;

GameConfig quiet() {
    GameConfig c;
    c.echo_log = false;
    return c;
}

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
    game->prefs().set_int("SelectedBusNo", 1);
    game->prefs().set_int("DriveMode", 1);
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
        game.prefs().set_int("SelectedBusNo", 1);
        game.prefs().set_int("DriveMode", 1);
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
