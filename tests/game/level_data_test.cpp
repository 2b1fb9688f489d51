// The level file: reading it, what a broken or missing file does, the scene the builder
// makes of it, and routes along its roads.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "level/bus_controller.h"
#include "level/level_builder.h"
#include "level/level_data.h"
#include "level/road_network.h"
#include "platform/game.h"
#include "platform/physics_components.h"
#include "scenes/game_setup.h"

namespace mr::game {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Levels are followed from text to road: parse_level turns JSON into a level and a list of errors,
// add_level_scene and boot turn a file into game objects, and RoadNetwork is asked for routes with
// no game at all. The building tests register the game and set preferences before boot, then run
// frames before they look. A bad list entry costs only itself, while a bad value for the whole
// level costs the level. Errors of built scenes are read from the log, which stays off the
// console.
GameConfig quiet() {
    GameConfig c;
    c.echo_log = false;
    return c;
}

// --- reading ------------------------------------------------------------------------------

TEST(LevelData, TheTestGroundFileReadsWithoutErrors) {
    Game game(quiet());
    const auto level = load_level_file(game.asset_dir() / "levels/test_ground.json", game.log());
    ASSERT_TRUE(level.has_value());
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // log.
    EXPECT_TRUE(game.log().lines().empty()) << game.log().lines().front().text;
    ASSERT_EQ(level->roads.size(), 1u);
    EXPECT_TRUE(level->roads[0].loop);
    EXPECT_FALSE(level->zones.empty());
    EXPECT_FALSE(level->obstacles.empty());
    EXPECT_FALSE(level->hud.empty());
}

TEST(LevelData, BadEntriesAreSkippedAndNamed) {
    // Good entries stand beside bad ones, so the test sees both what is dropped and what survives.
    const json doc = json::parse(R"({
        "format": 1,
        "ground": {"height": 2},
        "roads": [{"points": [[0, 0]]}, {"width": 6, "points": [[0, 0], [10, 0], [10, 3, 10]]}],
        "zones": [{"position": [1, 2]}, {"name": "Z", "size": [1, -1, 1]}, {"name": "Stop", "role": "pickup"}],
        "obstacles": [{"name": "A", "position": "here"}, {"name": "B", "size": [1, 2, 3]}],
        "walkers": [{"name": "W", "front": [1, 1]}],
        "hud": {"not": "a list"}
    })");
    std::vector<std::string> errors;
    const auto level = parse_level(doc, errors);
    ASSERT_TRUE(level.has_value());
    // Skipped entries leave no gap: the file's roads[1] is roads[0] here, while the error texts
    // count positions in the file.
    ASSERT_EQ(level->roads.size(), 1u);
    EXPECT_EQ(level->roads[0].points[1], Vec3(10, 2, 0));  // [x, z] stands on the ground
    EXPECT_EQ(level->roads[0].points[2], Vec3(10, 3, 10));
    ASSERT_EQ(level->zones.size(), 1u);
    // The surviving zone gives neither position nor size; a name is enough, and a size is refused
    // only when it is given and not positive.
    EXPECT_EQ(level->zones[0].role, "pickup");
    ASSERT_EQ(level->obstacles.size(), 1u);
    EXPECT_TRUE(level->walkers.empty());
    const std::vector<std::string> want = {
        "roads[0]: needs at least two points",
        "obstacles[0]: a position is [x, z] or [x, y, z]",
        "zones[0]: needs a \"name\"",
        "zones[1]: sizes must be positive",
        "walkers[0]: needs \"front\" and \"back\" turning points",
        "hud: must be a list of scene-file objects"};
    // Errors are looked up one by one, so their order is free; the count below then rules out
    // extra ones.
    for (const auto& w : want)
        EXPECT_NE(std::find(errors.begin(), errors.end(), w), errors.end()) << w;
    EXPECT_EQ(errors.size(), want.size());
}

TEST(LevelData, NumbersNoLevelCanUseAreRefusedWithTheEntry) {
    struct Case {
        const char* doc;
        const char* error;  // what is reported
        // False for values that belong to the whole level, such as the bus start, ground or
        // format; true where only one list entry is at fault or a name is repeated.
        bool level;         // whether a level is still read
    };
    // 1e39 is beyond the largest float, about 3.4e38. 1e20 would fit a float and is still refused
    // as a pass radius, so the accepted range is narrower than the type.
    const Case cases[] = {
        {R"({"bus_start": {"yaw": 1e39}})", "\"yaw\" must be a number within", false},
        {R"({"bus_start": {"position": [1e39, 5]}})", "a position must be a number within", false},
        {R"({"ground": {"height": 1e39}})", "\"height\" must be a number within", false},
        {R"({"ground": {"size": [1e39, 1e39]}})", "a position must be a number within", false},
        {R"({"format": 1e20})", "\"format\" must be a number within", false},
        {R"({"birds": [{"name": "B", "pass_radius": 1e20, "waypoints": [[0, 0]]}]})",
         "birds[0]: \"pass_radius\" must be a number within", true},
        {R"({"birds": [{"name": "B", "speed_factor": -1, "waypoints": [[0, 0]]}]})",
         "birds[0]: \"speed_factor\" must not be negative", true},
        {R"({"walkers": [{"name": "W", "speed": -2, "front": [1, 0], "back": [0, 0]}]})",
         "walkers[0]: \"speed\" must not be negative", true},
        {R"({"decorations": [{"kind": "tree", "scale": 0}]})",
         "decorations[0]: \"scale\" must be positive", true},
        {R"({"points": [{"name": "P"}], "zones": [{"name": "P"}]})",
         "the name \"P\" is used more than once; references find the first", true},
    };
    for (const Case& c : cases) {
        json doc = json::parse(c.doc);
        // Cases about other values get the known format 1; the format case keeps its own 1e20.
        if (!doc.contains("format")) doc["format"] = 1;
        std::vector<std::string> errors;
        const auto level = parse_level(doc, errors);
        EXPECT_EQ(level.has_value(), c.level) << c.doc;
        // ASSERT, because errors[0] is read next and must exist.
        ASSERT_EQ(errors.size(), 1u) << c.doc;
        EXPECT_NE(errors[0].find(c.error), std::string::npos) << c.doc << " gave " << errors[0];
        if (level) {
            // The bird, walker and decoration cases must lose their single entry; the repeated
            // name case has none of these lists to begin with.
            EXPECT_TRUE(level->birds.empty() && level->walkers.empty() &&
                        level->decorations.empty())
                << c.doc;
        }
    }
}

TEST(LevelData, UnusableDocumentsGiveNothing) {
    for (const char* text : {R"([1, 2])", R"({"format": 2})", R"({"ground": {"size": [0, 5]}})",
                             R"({"steering": "joystick"})"}) {
        std::vector<std::string> errors;
        EXPECT_FALSE(parse_level(json::parse(text), errors).has_value()) << text;
        // A refused document gives one reason, not a list of follow-up errors.
        EXPECT_EQ(errors.size(), 1u) << text;
    }
}

// --- building ------------------------------------------------------------------------------

class LevelBuild : public ::testing::Test {
protected:
    LevelBuild() : game(quiet()) {
        register_game(game);
        // Chosen before any test boots a scene, since the build tests expect Bus3 to be the active
        // one.
        game.prefs().set_int("SelectedBusNo", 3);
        // The process id keeps test processes that run at the same time out of each other's
        // folder, which the destructor deletes whole.
        dir = fs::temp_directory_path() / ("mr-level-test-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    ~LevelBuild() override { fs::remove_all(dir); }
    // Registers and starts a scene built from a level file holding `text`.
    void start(const std::string& text) {
        const fs::path file = dir / "level.json";
        // The unnamed stream closes at the end of this statement, so the text is fully on disk
        // before the scene is built from it.
        std::ofstream(file) << text;
        add_level_scene(game, "Probe", file);
        // ASSERT returns only from start(); the calling test carries on after a failed boot.
        ASSERT_TRUE(game.boot("Probe"));
        for (int i = 0; i < 3; ++i) game.frame(1.0 / 60);
    }
    // Only lines at error level count, so the same words in a warning do not satisfy a test.
    bool logged_error(std::string_view needle) {
        for (const auto& l : game.log().lines())
            if (l.level == LogLevel::error && l.text.find(needle) != std::string::npos) return true;
        return false;
    }

    Game game;
    fs::path dir;
};

TEST_F(LevelBuild, MissingOrBrokenFilesBuildASafeEmptyScene) {
    struct Case {
        const char* text;
        const char* error;
    };
    // A null text stands for a file that does not exist, the second is cut off in the middle of
    // the JSON, and the third is valid JSON with an unknown format.
    const Case cases[] = {{nullptr, "could not be opened"},
                          {"{\"roads\": [", "is not valid JSON"},
                          {"{\"format\": 9}", "format 9 is not known"}};
    for (const Case& c : cases) {
        // A new game for each case has a new log, so a message from an earlier case cannot pass
        // for this one.
        Game g(quiet());
        register_game(g);
        const fs::path file = dir / "broken.json";
        // All cases share one path; removing the file keeps the missing-file case true wherever it
        // stands in the table.
        fs::remove(file);
        if (c.text) std::ofstream(file) << c.text;
        add_level_scene(g, "Broken", file);
        ASSERT_TRUE(g.boot("Broken"));
        for (int i = 0; i < 10; ++i) g.frame(1.0 / 60);
        bool clear = false;
        // The search is spelled out because logged_error reads the log of the fixture's game, not
        // of g.
        for (const auto& l : g.log().lines())
            clear |= l.level == LogLevel::error && l.text.find(c.error) != std::string::npos;
        EXPECT_TRUE(clear) << c.error;
        EXPECT_TRUE(g.log().contains("an empty scene was built instead"));
        EXPECT_NE(g.find("Ground"), nullptr);
        EXPECT_NE(g.find("MainCamera"), nullptr);
        EXPECT_TRUE(g.find_all_with_tag("Player").empty());
    }
}

TEST_F(LevelBuild, EightBusesOfWhichTheChosenOneDrives) {
    start(R"({"format": 1, "bus_start": {"position": [5, 7], "yaw": 90}})");
    int active = 0;
    for (int n = 1; n <= 8; ++n) {
        // find_any has to reach inactive objects too, as seven of the eight buses are inactive
        // here.
        GameObject* bus = game.find_any("Bus" + std::to_string(n));
        ASSERT_NE(bus, nullptr) << n;
        EXPECT_EQ(bus->tag(), "Player");
        ASSERT_NE(bus->get_component<BusController>(), nullptr);
        // Every bus carries its markers and named parts, active or not.
        for (std::string part :
             {"FrontCheck", "WheelCamPos", "PickUpCamPos", "DropCamPos", "CockpitCamPos"})
            EXPECT_NE(bus->find_descendant(part), nullptr) << part << " of bus " << n;
        EXPECT_NE(bus->find_descendant("IndicatorLeftBus" + std::to_string(n)), nullptr);
        EXPECT_NE(bus->find_descendant("BlobLightProjectorBus" + std::to_string(n)), nullptr);
        EXPECT_EQ(bus->find_descendant("FrontCheck")->tag(), "FrontCheck");
        active += bus->active_self() ? 1 : 0;
    }
    // The count proves that exactly one bus is active; the name checked below proves that it is
    // the one stored in SelectedBusNo.
    EXPECT_EQ(active, 1);
    BusController* bus = BusController::active(game);
    ASSERT_NE(bus, nullptr);
    EXPECT_EQ(bus->game_object().name(), "Bus3");
    EXPECT_NE(bus->vehicle(), nullptr);
    const Vec3 p = bus->transform().position();
    // The bus has been simulated for three frames, so its place is compared with a tolerance.
    // Height is left out because the file gives only x and z.
    EXPECT_NEAR(p.x, 5.0f, 0.1f);
    EXPECT_NEAR(p.z, 7.0f, 0.1f);
    // Yaw 90 turns the bus from +Z to +X, so the x part of its forward vector is close to 1.
    EXPECT_GT(bus->transform().forward().x, 0.99f);
    // Inactive buses are not in the physics world.
    EXPECT_EQ(game.find_any("Bus1")->get_component<BusController>()->vehicle(), nullptr);
}

// Damaged garage files: every bad entry is named and skipped, the good ones still count.
TEST(LevelVehicles, BadBusEntriesAreSkippedAndTheRestStillDrive) {
    const fs::path assets =
        fs::temp_directory_path() / ("mr-vehicles-" + std::to_string(::getpid()));
    fs::create_directories(assets / "vehicles");
    GameConfig config = quiet();
    {
        // The bad entries are added to the game's own garage files, so the entries that must
        // survive are the real ones.
        std::ifstream in(config.asset_dir / "vehicles/bus_types.json");
        json types = json::parse(in);
        // A tuning that cannot be driven comes first: it must not hide the ones after it.
        types["bus_types"].insert(types["bus_types"].begin(),
                                  json{{"name", "Broken"}, {"wheels", {{{"radius", 0}}}}});
        // Inserting at the front reverses the order: this one ends as entry 0, "Broken" moves to
        // entry 1, and the real tunings start at entry 2.
        types["bus_types"].insert(types["bus_types"].begin(),
                                  json{{"name", "Geared"}, {"final_drive", 1e39}});
        std::ofstream(assets / "vehicles/bus_types.json") << types.dump();
        std::ifstream bin(config.asset_dir / "vehicles/buses.json");
        json buses = json::parse(bin);
        // Each goes in at the front, so the last in this list, 1e20, becomes entry 0 and the
        // first, the text "4", becomes entry 5. Three of them reuse the numbers 2 and 3: a skipped
        // entry must not hide the good bus with the same number.
        for (json bad : {json{{"number", "4"}}, json{{"number", 2}, {"model", 5}},
                         json{{"number", 3}, {"model_size", {0, 0, 0}}},
                         json{{"number", 3}, {"model_size", {"a", "b", "c"}}}, json::array({1, 2}),
                         json{{"number", 1e20}}})
            buses["buses"].insert(buses["buses"].begin(), bad);
        std::ofstream(assets / "vehicles/buses.json") << buses.dump();
    }
    // Switched only now, because the originals above are read through config.asset_dir.
    config.asset_dir = assets;
    Game game(std::move(config));
    register_game(game);
    game.prefs().set_int("SelectedBusNo", 3);
    const fs::path level = assets / "level.json";
    std::ofstream(level) << R"({"format": 1})";
    add_level_scene(game, "Probe", level);
    ASSERT_TRUE(game.boot("Probe"));
    // One second of driving physics gives a bad tuning time to show itself as a position that is
    // not finite or a bus that sinks.
    for (int i = 0; i < 60; ++i) game.frame(1.0 / 60);
    for (const char* error :
         {"bus_types.json: entry 0 is skipped: final_drive is not a usable number",
          "bus_types.json: entry 1 is skipped: a wheel radius must be above 0",
          "buses.json: entry 0 is skipped: it needs a whole \"number\"",
          "buses.json: entry 1 is skipped: it needs a whole \"number\"",
          "buses.json: entry 2 is skipped: \"model_size\" must be three positive numbers",
          "buses.json: entry 3 is skipped: \"model_size\" must be three positive numbers",
          "buses.json: entry 4 is skipped: \"model\" is not a text",
          "buses.json: entry 5 is skipped: it needs a whole \"number\""})
        EXPECT_TRUE(game.log().contains(error)) << error;
    // Dropping the two bad tunings must not cost a bus the tuning it names.
    EXPECT_FALSE(game.log().contains("unknown tuning"));
    BusController* bus = BusController::active(game);
    ASSERT_NE(bus, nullptr);
    EXPECT_EQ(bus->game_object().name(), "Bus3");
    const Vec3 p = bus->transform().position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_GT(p.y, 0.0f);
    // Two of the bad entries give bus 3 an unusable model_size; a scale worked out from zeros
    // could be infinite.
    EXPECT_TRUE(
        std::isfinite(bus->game_object().find_descendant("Body3")->transform().local_scale().x));
    fs::remove_all(assets);
}

TEST_F(LevelBuild, ObstaclesZonesAndComponentsOfLaterParts) {
    start(R"({"format": 1,
        "obstacles": [{"name": "Rock", "position": [0, 20], "size": [2, 1, 2]},
                      {"name": "Fence", "position": [5, 20], "enemy": false}],
        "zones": [{"name": "Stop1", "role": "pickup", "position": [0, 40], "size": [6, 3, 6],
                   "components": [{"type": "NotYetWritten"}, {"type": "AudioSource", "clip": "door"}]}],
        "points": [{"name": "Here", "position": [1, 2, 3]}]})");
    GameObject* rock = game.find("Rock");
    ASSERT_NE(rock, nullptr);
    // Rock says nothing about "enemy" and is tagged as one; an obstacle has to opt out, as Fence
    // does.
    EXPECT_EQ(rock->tag(), "Enemy");
    EXPECT_FALSE(rock->get_component<BoxCollider>()->is_trigger);
    EXPECT_EQ(game.find("Fence")->tag(), "Untagged");
    GameObject* stop = game.find("Stop1");
    ASSERT_NE(stop, nullptr);
    // A zone is driven through and reports who enters, while an obstacle's collider is solid.
    EXPECT_TRUE(stop->get_component<BoxCollider>()->is_trigger);
    // The AudioSource follows the unknown type in the list, so finding it shows that one bad
    // component does not stop the rest.
    EXPECT_NE(stop->get_component<AudioSource>(), nullptr);
    EXPECT_TRUE(logged_error("names the component type \"NotYetWritten\""));
    EXPECT_EQ(game.find("Here")->transform().position(), Vec3(1, 2, 3));
}

TEST_F(LevelBuild, BirdWaypointsFaceAlongTheirLegs) {
    start(R"({"format": 1, "birds": [{"name": "Gull", "position": [0, 3, 0],
        "waypoints": [[10, 3, 0], [10, 3, -10], [0, 4, -10]]}]})");
    // East, then south, then west: each waypoint faces the leg leaving it, the last one
    // the leg that brought the bird there.
    const float want[] = {180, 270, 270};
    for (int i = 0; i < 3; ++i) {
        GameObject* w = game.find("GullPoint" + std::to_string(i));
        ASSERT_NE(w, nullptr) << i;
        EXPECT_NEAR(w->transform().euler_angles().y, want[i], 1e-3f) << i;
    }
}

TEST_F(LevelBuild, TheBusEnteringAZoneIsSeenAsThePlayer) {
    // Notes the tag of the topmost object and of the collider's own object, which tells the bus
    // body from a marker that hangs on it.
    struct Sensor : Component {
        std::vector<std::string> seen;
        void on_trigger_enter(Collider& other) override {
            seen.push_back(other.game_object().root()->tag() + "/" + other.game_object().tag());
        }
    };
    game.prefs().set_int("DriveMode", 1);
    start(R"({"format": 1, "zones": [{"name": "Zone", "position": [0, 14], "size": [8, 4, 4]}]})");
    // Attached before the key goes down, so the sensor is listening when the bus arrives.
    Sensor& sensor = game.find("Zone")->add_component<Sensor>();
    game.input().feed_key_down("up");
    // The key is never released, so the bus accelerates through all 360 frames, six seconds of
    // game time.
    for (int i = 0; i < 60 * 6; ++i) game.frame(1.0 / 60);
    // Both must arrive: the bus itself, and its FrontCheck child, which keeps its own tag under a
    // root tagged Player.
    EXPECT_NE(std::find(sensor.seen.begin(), sensor.seen.end(), "Player/Player"),
              sensor.seen.end());
    EXPECT_NE(std::find(sensor.seen.begin(), sensor.seen.end(), "Player/FrontCheck"),
              sensor.seen.end());
}

// --- routes ----------------------------------------------------------------------------------

TEST(RoadNetwork, RoutesGoAlongTheRoadsTheWayTheBusFaces) {
    // The last value of the road closes the loop from the fourth corner back to the first. That
    // closing leg is the west side, on which the target lies.
    RoadNetwork net;
    // A 100 x 60 rectangle, corners only.
    net.roads.push_back({{{-50, 0, -30}, {50, 0, -30}, {50, 0, 30}, {-50, 0, 30}}, 8.0f, true});
    // From the south side facing +X to the west side: round by the east and north sides,
    // not back against the heading.
    auto path = net.route({0, 0, -30}, {-50, 0, 0}, {1, 0, 0});
    // The way round is 50 + 60 + 100 + 30 = 240 long against 50 + 30 = 80 the other way, so the
    // heading outweighs the distance.
    ASSERT_GE(path.size(), 4u);
    EXPECT_EQ(path[1], Vec3(50, 0, -30));
    EXPECT_EQ(path[2], Vec3(50, 0, 30));
    EXPECT_EQ(path.back(), Vec3(-50, 0, 0));
    // Facing -X, the short way.
    path = net.route({0, 0, -30}, {-50, 0, 0}, {-1, 0, 0});
    // Exactly the start, one corner and the target.
    ASSERT_EQ(path.size(), 3u);
    EXPECT_EQ(path[1], Vec3(-50, 0, -30));
    // A target off the road ends the route at the target itself.
    path = net.route({0, 0, -30}, {10, 0, -40}, {1, 0, 0});
    EXPECT_EQ(path.back(), Vec3(10, 0, -40));
    // The road is left at its nearest point, (10, 0, -30), ten units from the target; that point
    // is computed, hence the tolerance.
    EXPECT_LT(glm::distance(path[path.size() - 2], Vec3(10, 0, -30)), 1e-3f);
    // Without roads there is no route, not even a straight line to the target.
    EXPECT_TRUE(RoadNetwork().route({0, 0, 0}, {1, 0, 1}, {0, 0, 1}).empty());
}

TEST(RoadNetwork, RoadsThatMeetAreJoined) {
    RoadNetwork net;
    // Both roads are open, and neither one holds both the start and the target, so a route exists
    // only if the gap is bridged.
    net.roads.push_back({{{0, 0, 0}, {100, 0, 0}}, 8.0f, false});
    net.roads.push_back({{{100, 0, 2}, {100, 0, 80}}, 8.0f, false});  // starts 2 m off the end
    const auto path = net.route({10, 0, 0}, {100, 0, 70}, {1, 0, 0});
    ASSERT_GE(path.size(), 3u);
    EXPECT_EQ(path.back(), Vec3(100, 0, 70));
    // The route must pass the end of the first road rather than cut across to the second.
    EXPECT_NE(std::find(path.begin(), path.end(), Vec3(100, 0, 0)), path.end());
}

}  // namespace
}  // namespace mr::game
