// Building levels from prefabs (the whole scene build: reading the level file, instancing
// its prefabs, creating objects and components, resolving references, waking them):
//
//   BM_BuildTestGround/cold        the test ground in a fresh game (prefab files read)
//   BM_BuildTestGround/warm        the test ground again in the same game (prefabs cached;
//                                  includes leaving the previous copy and one frame)
//   BM_BuildThirtyStops/cold|warm  a level of 30 stops with 5 children each, a drop-off zone,
//                                  the eight buses, cameras and HUD
//
// Target: under 20 ms each.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "bench_support.h"
#include "level/level_builder.h"
#include "platform/game.h"
#include "scenes/game_setup.h"

namespace {

using namespace mr;
using nlohmann::json;

using mr::bench::quiet;

// Writes the scene as a JSON level file and returns its path. The caller registers that path as a
// scene, so the benchmark reads and parses it like any other level file.
std::filesystem::path thirty_stops_file() {
    json objects = json::array();
    objects.push_back({{"prefab", "prefabs/ground.json"}});
    json road = json::array();
    // The road is a straight line of 31 points along z, 9 m apart, from -140 to 130 (-140 + 9 *
    // 30).
    for (int i = 0; i <= 30; ++i) road.push_back({0, -140 + 9 * i});
    objects.push_back(
        {{"prefab", "prefabs/road_network.json"},
         {"overrides", {{"RoadNetwork/roads", {{{"name", "Main"}, {"points", road}}}}}}});
    json buses = json::array();
    // The names gathered here go to InstBus below. All eight buses are placed at the same spot,
    // the road's first point.
    for (int n = 1; n <= 8; ++n) {
        buses.push_back("Bus" + std::to_string(n));
        objects.push_back({{"prefab", "prefabs/buses/bus" + std::to_string(n) + ".json"},
                           {"position", {0, 0, -140}}});
    }
    objects.push_back({{"name", "GameManager"},
                       {"components",
                        {{{"type", "InstBus"}, {"Buses", buses}},
                         {{"type", "LevelRules"}, {"level", 30}, {"deliveries", 3}}}}});
    objects.push_back({{"prefab", "prefabs/camera_rig.json"}});
    objects.push_back({{"prefab", "prefabs/hud.json"}});
    // Stops alternate sides and are spaced 9 m apart like the road points: s = 0 gives Stop1 at x
    // = -8, z = -130 turned by 180 degrees, s = 1 gives Stop2 at x = 8, z = -121 unturned, and s =
    // 29 ends at z = 131, just short of the school at 135.
    for (int s = 0; s < 30; ++s) {
        const std::string stop = "Stop" + std::to_string(s + 1);
        json children = json::array();
        // Five children in a row, at z offsets -2 to 2. The stop's name goes into theirs
        // (Stop1Kid1), so names stay unique across stops.
        for (int c = 0; c < 5; ++c)
            children.push_back({{"prefab", "prefabs/child.json"},
                                {"name", stop + "Kid" + std::to_string(c + 1)},
                                {"position", {3, 0, c - 2}}});
        objects.push_back({{"prefab", "prefabs/stop.json"},
                           {"name", stop},
                           {"position", {s % 2 ? 8 : -8, 0, -130 + 9 * s}},
                           {"rotation", {0, s % 2 ? 0 : 180, 0}},
                           {"overrides", {{"Shelter/name", "BusStop" + std::to_string(s + 1)}}},
                           {"add", {{"Children", {{"children", children}}}}}});
    }
    objects.push_back(
        {{"prefab", "prefabs/dropoff_zone.json"}, {"name", "School"}, {"position", {0, 0, 135}}});
    // The process id in the name keeps two benchmark processes running at once from writing the
    // same file.
    const auto file = std::filesystem::temp_directory_path() /
                      ("mr-thirty-stops-" + std::to_string(::getpid()) + ".json");
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before its path is returned.
    std::ofstream(file) << json{{"objects", objects}}.dump();
    return file;
}

// An empty `extra` adds no scene, so the caller can then boot only what register_game has set up.
std::unique_ptr<Game> new_game(const std::filesystem::path& extra) {
    auto game = std::make_unique<Game>(quiet());
    game::register_game(*game);
    game->prefs().set_int("SelectedBusNo", 1);
    if (!extra.empty()) game::add_level_scene(*game, "ThirtyStops", extra);
    return game;
}

void build(benchmark::State& state, const char* scene, const std::filesystem::path& extra) {
    const bool warm = state.range(0) != 0;
    std::unique_ptr<Game> game;
    // The first boot happens outside the timed loop and fills the prefab cache, so even the first
    // warm iteration finds the prefabs loaded.
    if (warm) {
        game = new_game(extra);
        game->boot(scene);
    }
    std::size_t objects = 0;
    for (auto _ : state) {
        if (warm) {
            // load() only requests the switch; the frame after it carries it out, which is why one
            // frame is part of the warm figure.
            game->scenes().load(scene);
            game->frame(1.0 / 60);
        } else {
            state.PauseTiming();
            // Destroys the old game before the new one is made, so two never exist together. Both
            // steps are untimed: the cold figure is boot() alone.
            game.reset();
            game = new_game(extra);
            state.ResumeTiming();
            game->boot(scene);
        }
        objects = game->all_objects().size();
    }
    state.counters["objects"] = static_cast<double>(objects);
    state.SetLabel(warm ? "prefabs cached" : "fresh game");
}

void BM_BuildTestGround(benchmark::State& state) {
    build(state, game::kTestGroundScene, {});
}
BENCHMARK(BM_BuildTestGround)->Arg(0)->Arg(1)->ArgName("warm")->Unit(benchmark::kMillisecond);

void BM_BuildThirtyStops(benchmark::State& state) {
    // Static because the library calls this function several times, for each argument and while it
    // settles the iteration count; the file is written once.
    static const std::filesystem::path file = thirty_stops_file();
    build(state, "ThirtyStops", file);
}
BENCHMARK(BM_BuildThirtyStops)->Arg(0)->Arg(1)->ArgName("warm")->Unit(benchmark::kMillisecond);

// The largest numbered level (the most objects of the thirty).
void BM_BuildLargestLevel(benchmark::State& state) {
    build(state, "Level29", {});
}
BENCHMARK(BM_BuildLargestLevel)->Arg(0)->Arg(1)->ArgName("warm")->Unit(benchmark::kMillisecond);

}  // namespace
