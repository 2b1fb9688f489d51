#pragma once
// The passenger benchmarks' level: the eight buses, cameras, HUD, a road, three stops of
// five children each that all take in the bus at its start (so the fifteen children
// queue, walk in and sit at once), and three schools.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

namespace mr::bench {

/// Writes the level to a temporary file; `with_children` false leaves the stops out (the
/// same level without passengers, to compare with).
inline std::filesystem::path passenger_level_file(bool with_children = true) {
    using nlohmann::json;
    json objects = json::array();
    objects.push_back(
        {{"name", "Sun"}, {"rotation", {50, 30, 0}}, {"components", {{{"type", "Light"}}}}});
    objects.push_back({{"prefab", "prefabs/ground.json"}});
    json road = json::array();
    for (int i = 0; i <= 20; ++i) road.push_back({0, -100 + 10 * i});
    objects.push_back(
        {{"prefab", "prefabs/road_network.json"},
         {"overrides",
          {{"RoadNetwork/roads", {{{"name", "Main"}, {"width", 9}, {"points", road}}}}}}});
    json buses = json::array();
    for (int n = 1; n <= 8; ++n) {
        buses.push_back("Bus" + std::to_string(n));
        objects.push_back({{"prefab", "prefabs/buses/bus" + std::to_string(n) + ".json"},
                           {"position", {0, 0, -60}}});
    }
    objects.push_back(
        {{"name", "GameManager"},
         {"components",
          {{{"type", "InstBus"}, {"Buses", buses}}, {{"type", "LevelRules"}, {"level", 25}}}}});
    objects.push_back({{"prefab", "prefabs/camera_rig.json"}});
    objects.push_back({{"prefab", "prefabs/hud.json"}});
    if (with_children) {
        for (int s = 0; s < 3; ++s) {
            const std::string stop = "Stop" + std::string(1, static_cast<char>('A' + s));
            json kids = json::array();
            json names = json::array();
            for (int c = 0; c < 5; ++c) {
                const std::string kid = std::string("Kid") + static_cast<char>('A' + 5 * s + c);
                names.push_back(kid);
                kids.push_back({{"prefab", "prefabs/waiting_child.json"},
                                {"name", kid},
                                {"position", {6.0 + 1.2 * s, 0, -2.4 + 1.2 * c}},
                                {"rotation", {0, -90, 0}},
                                {"overrides", {{"ChildLook/look", (5 * s + c) % 6}}}});
            }
            objects.push_back(
                {{"prefab", "prefabs/stop.json"},
                 {"name", stop},
                 {"position", {0, 0, -60 + 2 * s}},
                 {"overrides",
                  {{"Shelter/name", "Shelter" + stop}, {"ChildrenManager/children", names}}},
                 {"add", {{"Children", {{"children", kids}}}}}});
        }
    }
    for (int z = 0; z < 3; ++z)
        objects.push_back({{"prefab", "prefabs/dropoff_zone.json"},
                           {"name", "School" + std::string(1, static_cast<char>('A' + z))},
                           {"position", {0, 0, 40 + 20 * z}}});
    const auto file = std::filesystem::temp_directory_path() /
                      ("mr-passenger-level-" + std::to_string(::getpid()) +
                       (with_children ? "" : "-empty") + ".json");
    std::ofstream(file) << json{{"objects", objects}}.dump();
    return file;
}

}  // namespace mr::bench
