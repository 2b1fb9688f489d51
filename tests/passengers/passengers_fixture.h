#pragma once
// A small level built from the game's prefabs for the passenger tests: the eight buses
// at the origin facing +Z (the selected one switched on), the camera rig, the HUD, and
// whatever stops and zones a test adds. "LevelComplete" is a stand-in scene so a request
// for it can be seen.

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "level/bus_controller.h"
#include "level/camera_manager.h"
#include "level/level_builder.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "scenes/game_setup.h"

namespace mr::game::testing {

using nlohmann::json;

class PassengerLevel : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60.0;

    PassengerLevel() : game(config()) {
        register_game(game);
        game.scenes().registry().add("LevelComplete", [](Game&) {});
        game.prefs().set_int("SelectedBusNo", 1);
        game.prefs().set_int("SelectedLevel", 3);
        dir = std::filesystem::temp_directory_path() /
              ("mr-passengers-" + std::to_string(::getpid()) + "-" + std::to_string(++counter()));
        std::filesystem::create_directories(dir);
    }
    ~PassengerLevel() override { std::filesystem::remove_all(dir); }
    static int& counter() {
        static int n = 0;
        return n;
    }
    static GameConfig config() {
        GameConfig c;
        c.echo_log = false;
        return c;
    }

    /// The level's frame: ground, buses, game manager (level 0: "SelectedLevel" counts),
    /// cameras, HUD, and a drop-off zone far off (every level has one).
    static json frame_objects(int level = 0, bool far_school = true) {
        json objects = json::array();
        objects.push_back({{"prefab", "prefabs/ground.json"}});
        json names = json::array();
        for (int n = 1; n <= 8; ++n) {
            names.push_back("Bus" + std::to_string(n));
            objects.push_back({{"prefab", "prefabs/buses/bus" + std::to_string(n) + ".json"},
                               {"position", {0, 0, 0}}});
        }
        objects.push_back({{"name", "GameManager"},
                           {"components",
                            {{{"type", "InstBus"}, {"Buses", names}},
                             {{"type", "LevelRules"}, {"level", level}}}}});
        objects.push_back({{"prefab", "prefabs/camera_rig.json"}});
        objects.push_back({{"prefab", "prefabs/hud.json"}});
        if (far_school) objects.push_back(zone("FarSchool", {-100, 0, 100}));
        return objects;
    }
    /// A stop at `at` with `kids` children (named KidA, KidB, ...; `active` false leaves
    /// one inactive).
    static json stop(const std::string& name, Vec3 at, int kids, bool tutorial = false,
                     int first_letter = 0) {
        json children = json::array();
        json list = json::array();
        for (int i = 0; i < kids; ++i) {
            const std::string kid = std::string("Kid") + static_cast<char>('A' + first_letter + i);
            list.push_back(kid);
            children.push_back({{"prefab", tutorial ? "prefabs/tutorial_child.json"
                                                    : "prefabs/waiting_child.json"},
                                {"name", kid},
                                {"position", {6.4, 0, -1.6 + 1.1 * i}},
                                {"rotation", {0, -90, 0}}});
        }
        const std::string manager = tutorial ? "ChildrenManager1" : "ChildrenManager";
        return {{"prefab", tutorial ? "prefabs/tutorial_stop.json" : "prefabs/stop.json"},
                {"name", name},
                {"position", {at.x, at.y, at.z}},
                {"overrides", {{manager + "/children", list}}},
                {"add", {{"Children", {{"children", children}}}}}};
    }
    static json zone(const std::string& name, Vec3 at, bool extra = false) {
        return {{"prefab", extra ? "prefabs/dropoff_zone_extra.json" : "prefabs/dropoff_zone.json"},
                {"name", name},
                {"position", {at.x, at.y, at.z}}};
    }

    std::filesystem::path write(const json& objects) {
        const auto file = dir / "level.json";
        std::ofstream(file) << json{{"objects", objects}}.dump();
        return file;
    }
    /// Builds the level through the level loader (its checks included).
    void start(const json& objects) {
        add_level_scene(game, "Probe", write(objects));
        ASSERT_TRUE(game.boot("Probe"));
        game.flush();
    }
    /// Builds the objects as a plain scene, without the loader's checks.
    void start_unchecked(const json& objects) {
        game.scenes().registry().add("Raw", [objects](Game& g) {
            write_level_start_keys(g);
            SceneFileLoader(g).load(json{{"objects", objects}}, "raw level");
        });
        ASSERT_TRUE(game.boot("Raw"));
        game.flush();
    }

    void run_for(double seconds) {
        game.flush();
        const double end = game.time().time() + seconds - 1e-9;
        while (game.time().time() < end) game.frame(kFrame);
    }
    /// Runs until `done` holds (at most `limit` s); the game time it took.
    template <typename F>
    double run_until(F done, double limit) {
        const double start = game.time().time();
        while (!done() && game.time().time() - start < limit) game.frame(kFrame);
        return game.time().time() - start;
    }
    double now() const { return game.time().time(); }

    BusController& bus() {
        BusController* b = BusController::active(game);
        EXPECT_NE(b, nullptr);
        return *b;
    }
    int view() {
        const CameraManager* m = CameraManager::find(game);
        return m ? m->shownView() : -2;
    }
    bool shown(const std::string& name) {
        const GameObject* o = game.find_any(name);
        return o && o->active_in_hierarchy();
    }
    int logged(const std::string& text) {
        int n = 0;
        for (const auto& l : game.log().lines())
            if (l.text.find(text) != std::string::npos) ++n;
        return n;
    }
    std::vector<std::string> errors() {
        std::vector<std::string> out;
        for (const auto& l : game.log().lines())
            if (l.level == LogLevel::error) out.push_back(l.text);
        return out;
    }

    Game game;
    std::filesystem::path dir;
};

}  // namespace mr::game::testing
