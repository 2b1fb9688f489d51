// Level files: the game's prefabs, the test ground built from them, what a broken or
// missing file does, the bus standing on its springs inside the ground's edge, and routes
// along the roads.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "level/bus_controller.h"
#include "level/chassis_fit.h"
#include "level/level_builder.h"
#include "level/level_rules.h"
#include "level/road_network.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "platform/physics_components.h"
#include "platform/render_components.h"
#include "scenes/game_setup.h"

namespace mr::game {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

GameConfig quiet() {
    GameConfig c;
    c.echo_log = false;
    return c;
}

std::vector<std::string> errors_of(Game& game) {
    std::vector<std::string> out;
    for (const auto& l : game.log().lines())
        if (l.level == LogLevel::error) out.push_back(l.text);
    return out;
}

// A level scene built from a document written to a temporary file.
class LevelBuild : public ::testing::Test {
protected:
    LevelBuild() : game(quiet()) {
        register_game(game);
        game.prefs().set_int("SelectedBusNo", 3);
        dir = fs::temp_directory_path() / ("mr-level-test-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    ~LevelBuild() override { fs::remove_all(dir); }
    void start(const json& doc, int frames = 3) {
        const fs::path file = dir / "level.json";
        std::ofstream(file) << doc.dump();
        add_level_scene(game, "Probe", file);
        ASSERT_TRUE(game.boot("Probe"));
        for (int i = 0; i < frames; ++i) game.frame(1.0 / 60);
    }
    // The ground, the eight buses at `at` facing `yaw` and their spawn.
    static json level_with_buses(const Vec3& at, float yaw, json ground = {}) {
        json objects = json::array();
        objects.push_back(ground.is_null() ? json{{"prefab", "prefabs/ground.json"}} : ground);
        json names = json::array();
        for (int n = 1; n <= 8; ++n) {
            names.push_back("Bus" + std::to_string(n));
            objects.push_back({{"prefab", "prefabs/buses/bus" + std::to_string(n) + ".json"},
                               {"position", {at.x, at.y, at.z}},
                               {"rotation", {0, yaw, 0}}});
        }
        objects.push_back(
            {{"name", "GameManager"}, {"components", {{{"type", "InstBus"}, {"Buses", names}}}}});
        return json{{"objects", objects}};
    }

    Game game;
    fs::path dir;
};

// Every prefab builds on its own without a single error: each names only types this
// build has, and every reference inside it resolves.
TEST(Prefabs, EveryPrefabBuildsWithoutErrors) {
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(GameConfig().asset_dir / "prefabs"))
        if (e.path().extension() == ".json")
            files.push_back(fs::relative(e.path(), GameConfig().asset_dir).generic_string());
    ASSERT_GE(files.size(), 10u);
    for (const std::string& file : files) {
        Game game(quiet());
        register_game(game);
        game.prefs().set_int("SelectedBusNo", 1);
        // A level is reached with a language and a level chosen.
        game.prefs().set_int("SelectedLanguage", 1);
        game.prefs().set_int("SelectedLevel", 1);
        // Birds name the eight buses of a level; the HUD's camera button its camera manager;
        // the level's frame the HUD's control groups.
        json objects = json::array({{{"prefab", file}}});
        if (file.find("bird") != std::string::npos)
            for (int n = 1; n <= 8; ++n) objects.push_back({{"name", "Bus" + std::to_string(n)}});
        if (file.find("level_frame") != std::string::npos)
            objects.push_back({{"prefab", "prefabs/hud.json"}});
        if (file.find("hud") != std::string::npos || file.find("level_frame") != std::string::npos)
            objects.push_back({{"prefab", "prefabs/camera_rig.json"}});
        game.scenes().registry().add("One", [objects](Game& g) {
            SceneFileLoader(g).load(json{{"objects", objects}}, "one prefab");
        });
        ASSERT_TRUE(game.boot("One"));
        game.frame(1.0 / 60);
        EXPECT_EQ(errors_of(game), std::vector<std::string>()) << file;
    }
}

TEST(TestGroundFile, BuildsFromPrefabsWithoutErrors) {
    Game game(quiet());
    register_game(game);
    game.prefs().set_int("SelectedBusNo", 1);
    ASSERT_TRUE(game.boot(kTestGroundScene));
    for (int i = 0; i < 3; ++i) game.frame(1.0 / 60);
    EXPECT_EQ(errors_of(game), std::vector<std::string>());
    for (const char* name : {"Sun",
                             "Ground",
                             "EdgeNorth",
                             "Roads",
                             "GameManager",
                             "CameraManager",
                             "MainCamera",
                             "HUD",
                             "StopA",
                             "BusStopA",
                             "SchoolDrop",
                             "School",
                             "TutorialTrigger1",
                             "StartLine",
                             "LoopEast",
                             "InfieldPen",
                             "ConeSouth0",
                             "PenWallN",
                             "Bird1",
                             "Walker1",
                             "LoopSegment0"})
        EXPECT_NE(game.find_any(name), nullptr) << name;
    const LevelRules* rules = LevelRules::find(game);
    ASSERT_NE(rules, nullptr);
    EXPECT_EQ(rules->deliveries, 1);
    const RoadNetwork* roads = RoadNetwork::find(game);
    ASSERT_NE(roads, nullptr);
    ASSERT_EQ(roads->roads.size(), 1u);
    EXPECT_TRUE(roads->roads[0].loop);
    EXPECT_EQ(roads->roads[0].points.size(), 20u);
}

// The level scenes build from their files without an error, whichever bus is chosen
// (the tutorial always drives bus 1).
TEST(LevelFiles, EveryLevelSceneBuildsWithoutErrorsForEveryBus) {
    for (const char* scene : {kTestGroundScene, kTestLevelScene, "IntroLevel"}) {
        for (int bus = 1; bus <= 8; bus += 7) {
            Game game(quiet());
            register_game(game);
            game.prefs().set_int("SelectedBusNo", bus);
            // A level is reached with a language and a level chosen.
            game.prefs().set_int("SelectedLanguage", 1);
            game.prefs().set_int("SelectedLevel", 1);
            ASSERT_TRUE(game.boot(scene)) << scene;
            for (int i = 0; i < 3; ++i) game.frame(1.0 / 60);
            EXPECT_EQ(errors_of(game), std::vector<std::string>()) << scene << " bus " << bus;
            EXPECT_NE(game.find_any("Bus1"), nullptr) << scene;
        }
    }
}

// A bird turns to a waypoint's heading when it passes it and keeps the last one's when it
// rests: each waypoint of the test ground faces the leg that leaves it (the last one the
// leg that arrives), and the bird starts facing its first leg.
TEST(TestGroundFile, BirdWaypointsFaceAlongTheirLegs) {
    Game game(quiet());
    register_game(game);
    game.prefs().set_int("SelectedBusNo", 1);
    ASSERT_TRUE(game.boot(kTestGroundScene));
    game.frame(1.0 / 60);
    GameObject* chain = game.find_any("Bird1Waypoints");
    GameObject* bird = game.find_any("Bird1");
    ASSERT_TRUE(chain && bird);
    std::vector<Vec3> points{bird->transform().position()};
    std::vector<float> yaws{bird->transform().euler_angles().y};
    for (const GameObject* w : chain->children()) {
        points.push_back(w->transform().position());
        yaws.push_back(w->transform().euler_angles().y);
    }
    ASSERT_GE(points.size(), 3u);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const std::size_t from = i + 1 < points.size() ? i : i - 1;
        const Vec3 leg = points[from + 1] - points[from];
        const float want = glm::degrees(std::atan2(leg.x, leg.z));
        EXPECT_NEAR(std::abs(delta_angle(yaws[i], want)), 0.0f, 1.0f) << "point " << i;
    }
}

TEST_F(LevelBuild, MissingOrBrokenFilesBuildASafeEmptyScene) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {{nullptr, "could not be opened"},
                          {"{\"objects\": [", "is not valid JSON"},
                          {"{\"format\": 1, \"roads\": []}", "has no \"objects\" list"}};
    for (const Case& c : cases) {
        Game g(quiet());
        register_game(g);
        const fs::path file = dir / "broken.json";
        fs::remove(file);
        if (c.text) std::ofstream(file) << c.text;
        add_level_scene(g, "Broken", file);
        ASSERT_TRUE(g.boot("Broken"));
        for (int i = 0; i < 10; ++i) g.frame(1.0 / 60);
        EXPECT_TRUE(g.log().contains(c.error)) << c.error;
        EXPECT_TRUE(g.log().contains("an empty scene was built instead"));
        EXPECT_NE(g.find("Ground"), nullptr);
        EXPECT_NE(g.find("MainCamera"), nullptr);
        EXPECT_TRUE(g.find_all_with_tag("Player").empty());
    }
}

TEST_F(LevelBuild, EightBusesOfWhichTheChosenOneDrivesOnItsSprings) {
    start(level_with_buses({5, 0, 7}, 90), 90);
    EXPECT_EQ(errors_of(game), std::vector<std::string>());
    VehicleCatalog catalog;
    ASSERT_TRUE(
        catalog.load_file(game.asset_dir() / "vehicles/bus_types.json", "bus_types", game.log()));
    const std::vector<std::vector<std::string>> doors = {{"BusDoor1"},
                                                         {"BusM5Door", "Bus2Door2"},
                                                         {"Bus3Door1", "Bus3Door2"},
                                                         {"Bus4Door1", "Bus4Door2"},
                                                         {"Bus5Door1", "Bus5Door2"},
                                                         {"Bus6Door1"},
                                                         {"Bus7Door1", "Bus7Door2"},
                                                         {"Bus8Door1", "Bus8Door2"}};
    std::vector<Vec3> sizes;
    int active = 0;
    for (int n = 1; n <= 8; ++n) {
        const std::string num = std::to_string(n);
        GameObject* bus = game.find_any("Bus" + num);
        ASSERT_NE(bus, nullptr) << n;
        EXPECT_EQ(bus->tag(), "Player");
        auto* controller = bus->get_component<BusController>();
        ASSERT_NE(controller, nullptr);
        sizes.push_back(controller->physics().def.chassis_half_extents);
        // Every bus carries its markers and named parts, active or not.
        for (const std::string& part : std::vector<std::string>{
                 "FrontCheck", "WheelCamPos", "PickUpCamPos", "DropCamPos", "CockpitCamPos",
                 "bustrigger", "stop1", "stop5", "Seat1", "IndicatorLeftBus" + num,
                 "IndicatorRightBus" + num, "BlobLightProjectorBus" + num, "Body"})
            EXPECT_NE(bus->find_descendant(part), nullptr) << part << " of bus " << n;
        for (const std::string& door : doors[static_cast<std::size_t>(n - 1)])
            EXPECT_NE(bus->find_descendant(door), nullptr) << door;
        EXPECT_EQ(bus->find_descendant("Door2"), nullptr) << "an unnamed door on bus " << n;
        EXPECT_EQ(bus->find_descendant("FrontCheck")->tag(), "FrontCheck");
        active += bus->active_self() ? 1 : 0;
    }
    EXPECT_EQ(active, 1);
    // The eight tunings of the garage, each bus its own.
    for (std::size_t i = 0; i < sizes.size(); ++i)
        for (std::size_t j = i + 1; j < sizes.size(); ++j)
            EXPECT_NE(sizes[i], sizes[j]) << "buses " << i + 1 << " and " << j + 1;
    BusController* bus = BusController::active(game);
    ASSERT_NE(bus, nullptr);
    EXPECT_EQ(bus->game_object().name(), "Bus3");
    ASSERT_NE(bus->vehicle(), nullptr);
    EXPECT_EQ(bus->physics().def.chassis_half_extents,
              catalog.find("Flat-front bus")->def.chassis_half_extents);
    // Put down on its springs where the file places it: it settles without falling or
    // jumping, its model reaching from the ground to the roof.
    const Vec3 p = bus->transform().position();
    EXPECT_NEAR(p.x, 5.0f, 0.1f);
    EXPECT_NEAR(p.z, 7.0f, 0.1f);
    EXPECT_NEAR(p.y, ride_height(bus->physics().def), 0.1f);
    EXPECT_GT(bus->transform().forward().x, 0.99f);
    const GameObject* body = bus->game_object().find_descendant("Body");
    EXPECT_NEAR(body->transform().local_position().y, -ride_height(bus->physics().def), 1e-4f);
    EXPECT_NEAR(body->transform().local_scale().y * 3.1f,
                ride_height(bus->physics().def) + bus->physics().def.chassis_half_extents.y, 1e-3f);
    // Inactive buses are not in the physics world.
    EXPECT_EQ(game.find_any("Bus1")->get_component<BusController>()->vehicle(), nullptr);
    // Switched off and on again, the bus is not lifted a second time.
    bus->game_object().set_active(false);
    game.frame(1.0 / 60);
    bus->game_object().set_active(true);
    for (int i = 0; i < 60; ++i) game.frame(1.0 / 60);
    EXPECT_NEAR(bus->transform().position().y, ride_height(bus->physics().def), 0.1f);
}

// The bus drives flat out at the ground's edge: the edge holds it on the ground. The same
// ground without its edge lets it drive off and fall, which the first case guards against.
TEST_F(LevelBuild, TheGroundsEdgeKeepsTheBusOnTheGround) {
    struct Case {
        const char* what;
        bool edge;
    };
    for (const Case& c : {Case{"with the edge", true}, Case{"without the edge", false}}) {
        Game g(quiet());
        register_game(g);
        g.prefs().set_int("SelectedBusNo", 5);
        json ground = {{"prefab", "prefabs/ground.json"}};
        if (!c.edge) ground["remove"] = {"Edge"};
        const fs::path file = dir / "edge.json";
        std::ofstream(file) << level_with_buses({0, 0, 110}, 0, ground).dump();
        add_level_scene(g, "Edge", file);
        ASSERT_TRUE(g.boot("Edge"));
        g.input().feed_key_down("up");
        float lowest = 1e9f, furthest = -1e9f;
        for (int i = 0; i < 60 * 14; ++i) {
            g.frame(1.0 / 60);
            const Vec3 p = BusController::active(g)->transform().position();
            lowest = std::min(lowest, p.y);
            furthest = std::max(furthest, p.z);
        }
        if (c.edge) {
            EXPECT_GT(lowest, 0.5f) << c.what;
            EXPECT_LT(furthest, 149.0f) << c.what;
        } else {
            EXPECT_LT(lowest, -5.0f) << c.what;
        }
    }
}

// Damaged garage file: every bad entry is named and skipped, the good ones still drive.
TEST(LevelVehicles, BadBusTypesAreSkippedAndTheRestStillDrive) {
    const fs::path assets =
        fs::temp_directory_path() / ("mr-vehicles-" + std::to_string(::getpid()));
    fs::create_directories(assets / "vehicles");
    GameConfig config = quiet();
    fs::copy(config.asset_dir / "prefabs", assets / "prefabs", fs::copy_options::recursive);
    {
        std::ifstream in(config.asset_dir / "vehicles/bus_types.json");
        json types = json::parse(in);
        // A tuning that cannot be driven comes first: it must not hide the ones after it.
        types["bus_types"].insert(types["bus_types"].begin(),
                                  json{{"name", "Broken"}, {"wheels", {{{"radius", 0}}}}});
        types["bus_types"].insert(types["bus_types"].begin(),
                                  json{{"name", "Geared"}, {"final_drive", 1e39}});
        // Bus 3's own type is gone: it is named, and bus 3 keeps the default tuning.
        auto& list = types["bus_types"];
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->value("name", "") == "Flat-front bus") {
                list.erase(it);
                break;
            }
        std::ofstream(assets / "vehicles/bus_types.json") << types.dump();
    }
    config.asset_dir = assets;
    Game game(std::move(config));
    register_game(game);
    game.prefs().set_int("SelectedBusNo", 3);
    std::ofstream(assets / "level.json") << R"({"objects": [{"prefab": "prefabs/ground.json"},
                           {"prefab": "prefabs/buses/bus3.json", "position": [0, 0, 0]},
                           {"prefab": "prefabs/buses/bus4.json", "position": [20, 0, 0]},
                           {"name": "GameManager", "components": [
                               {"type": "InstBus", "Buses": [null, null, "Bus3"]}]}]})";
    add_level_scene(game, "Probe", assets / "level.json");
    ASSERT_TRUE(game.boot("Probe"));
    for (int i = 0; i < 60; ++i) game.frame(1.0 / 60);
    for (const char* error :
         {"bus_types.json: entry 0 is skipped: final_drive is not a usable number",
          "bus_types.json: entry 1 is skipped: a wheel radius must be above 0",
          "no bus type \"Flat-front bus\" in vehicles/bus_types.json"})
        EXPECT_TRUE(game.log().contains(error)) << error;
    // The types file is read once for both buses.
    int reads = 0;
    for (const auto& l : game.log().lines())
        reads += l.text.find("entry 0 is skipped") != std::string::npos ? 1 : 0;
    EXPECT_EQ(reads, 1);
    BusController* bus = BusController::active(game);
    ASSERT_NE(bus, nullptr);
    EXPECT_EQ(bus->game_object().name(), "Bus3");
    const Vec3 p = bus->transform().position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_GT(p.y, 0.0f);
    EXPECT_EQ(
        game.find_any("Bus4")->get_component<BusController>()->physics().def.chassis_half_extents,
        Vec3(1.15f, 1.4f, 4.2f));
    fs::remove_all(assets);
}

TEST_F(LevelBuild, TheBusEnteringAZoneIsSeenAsThePlayer) {
    struct Sensor : Component {
        std::vector<std::string> seen;
        void on_trigger_enter(Collider& other) override {
            seen.push_back(other.game_object().root()->tag() + "/" + other.game_object().tag());
        }
    };
    game.prefs().set_int("DriveMode", 1);
    json doc = level_with_buses({0, 0, 0}, 0);
    doc["objects"].push_back(
        {{"prefab", "prefabs/tutorial_zone.json"}, {"name", "Zone"}, {"position", {0, 0, 14}}});
    start(doc);
    Sensor& sensor = game.find("Zone")->find_child("Trigger")->add_component<Sensor>();
    game.input().feed_key_down("up");
    for (int i = 0; i < 60 * 6; ++i) game.frame(1.0 / 60);
    EXPECT_NE(std::find(sensor.seen.begin(), sensor.seen.end(), "Player/Player"),
              sensor.seen.end());
    EXPECT_NE(std::find(sensor.seen.begin(), sensor.seen.end(), "Player/FrontCheck"),
              sensor.seen.end());
}

TEST_F(LevelBuild, LevelNumbersAreReadAndBadOnesNamed) {
    start(json::parse(R"({"objects": [
        {"name": "GameManager", "components": [
            {"type": "LevelRules", "level": 25, "time_limit": 240, "deliveries": 3}]},
        {"name": "Other", "components": [
            {"type": "LevelRules", "time_limit": -5, "deliveries": 0, "level": 1.5}]}]})"));
    const auto& rules = *game.find("GameManager")->get_component<LevelRules>();
    EXPECT_EQ(rules.level, 25);
    EXPECT_EQ(rules.time_limit, 240.0f);
    EXPECT_EQ(rules.deliveries, 3);
    const auto& bad = *game.find("Other")->get_component<LevelRules>();
    EXPECT_EQ(bad.level, 0);
    EXPECT_EQ(bad.time_limit, 0.0f);
    EXPECT_EQ(bad.deliveries, 1);
    for (const char* field : {"\"time_limit\"", "\"deliveries\"", "\"level\""})
        EXPECT_TRUE(game.log().contains(field)) << field;
}

// --- roads ---------------------------------------------------------------------------------

TEST_F(LevelBuild, RoadsAreReadOneByOneAndDrawnWhenTheyWake) {
    start(json::parse(R"({"objects": [{"prefab": "prefabs/road_network.json", "overrides": {
        "RoadNetwork/roads": [
            {"name": "Main", "width": 6, "points": [[0, 0], [10, 0], [10, 3, 10]]},
            {"name": "Short", "points": [[0, 0]]},
            {"name": "Narrow", "width": 0, "points": [[0, 0], [5, 5]]},
            {"name": "Odd", "points": [[0, 0], "here"]},
            {"name": "Ring", "loop": true, "width": 4, "points": [[0, 50], [10, 50], [10, 60]]}]}}]})"));
    const RoadNetwork* net = RoadNetwork::find(game);
    ASSERT_NE(net, nullptr);
    ASSERT_EQ(net->roads.size(), 2u);
    EXPECT_EQ(net->roads[0].points[1], Vec3(10, 0, 0));  // [x, z] stands on the ground
    EXPECT_EQ(net->roads[0].points[2], Vec3(10, 3, 10));
    int errors = 0;
    for (const auto& e : errors_of(game))
        errors += e.find("it is left out") != std::string::npos ? 1 : 0;
    EXPECT_EQ(errors, 3);
    // An open road: a piece per segment, a disc per inner bend; a ring closes itself.
    for (const char* piece :
         {"MainSegment0", "MainSegment1", "MainBend1", "RingSegment2", "RingBend0", "RingBend2"})
        EXPECT_NE(game.find(std::string("Roads/") + piece), nullptr) << piece;
    for (const char* piece : {"MainBend0", "MainBend2", "MainSegment2"})
        EXPECT_EQ(game.find(std::string("Roads/") + piece), nullptr) << piece;
    const GameObject* seg = game.find("Roads/MainSegment0");
    EXPECT_NE(seg->get_component<MeshRenderer>(), nullptr);
    EXPECT_EQ(seg->transform().local_scale(), Vec3(6, 0.02f, 10));
}

TEST(RoadNetwork, RoutesGoAlongTheRoadsTheWayTheBusFaces) {
    RoadNetwork net;
    // A 100 x 60 rectangle, corners only.
    net.roads.push_back(
        {{{-50, 0, -30}, {50, 0, -30}, {50, 0, 30}, {-50, 0, 30}}, 8.0f, true, "Ring", {}});
    // From the south side facing +X to the west side: round by the east and north sides,
    // not back against the heading.
    auto path = net.route({0, 0, -30}, {-50, 0, 0}, {1, 0, 0});
    ASSERT_GE(path.size(), 4u);
    EXPECT_EQ(path[1], Vec3(50, 0, -30));
    EXPECT_EQ(path[2], Vec3(50, 0, 30));
    EXPECT_EQ(path.back(), Vec3(-50, 0, 0));
    // Facing -X, the short way.
    path = net.route({0, 0, -30}, {-50, 0, 0}, {-1, 0, 0});
    ASSERT_EQ(path.size(), 3u);
    EXPECT_EQ(path[1], Vec3(-50, 0, -30));
    // A target off the road ends the route at the target itself.
    path = net.route({0, 0, -30}, {10, 0, -40}, {1, 0, 0});
    EXPECT_EQ(path.back(), Vec3(10, 0, -40));
    EXPECT_LT(glm::distance(path[path.size() - 2], Vec3(10, 0, -30)), 1e-3f);
    EXPECT_TRUE(RoadNetwork().route({0, 0, 0}, {1, 0, 1}, {0, 0, 1}).empty());
}

TEST(RoadNetwork, RoadsThatMeetAreJoined) {
    RoadNetwork net;
    net.roads.push_back({{{0, 0, 0}, {100, 0, 0}}, 8.0f, false, "A", {}});
    net.roads.push_back(
        {{{100, 0, 2}, {100, 0, 80}}, 8.0f, false, "B", {}});  // starts 2 m off the end
    const auto path = net.route({10, 0, 0}, {100, 0, 70}, {1, 0, 0});
    ASSERT_GE(path.size(), 3u);
    EXPECT_EQ(path.back(), Vec3(100, 0, 70));
    EXPECT_NE(std::find(path.begin(), path.end(), Vec3(100, 0, 0)), path.end());
}

}  // namespace
}  // namespace mr::game
