#include "level/level_builder.h"

#include <nlohmann/json.hpp>

#include "level/level_names.h"
#include "passengers/level_check.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "state/keys.h"

namespace mr::game {

namespace {
void build_empty(Game& game) {
    const nlohmann::json doc = {
        {"objects",
         {{{"name", "Sun"}, {"rotation", {50, 30, 0}}, {"components", {{{"type", "Light"}}}}},
          {{"prefab", "prefabs/ground.json"}},
          {{"name", std::string(level_names::kDrivingCamera)},
           {"position", {0, 20, -30}},
           {"rotation", {30, 0, 0}},
           {"components", {{{"type", "Camera"}}}}}}}};
    SceneFileLoader(game).load(doc, "empty level");
}
}  // namespace

void write_level_start_keys(Game& game) {
    // Every level starts in the forward gear with the steering controls allowed. The
    // in-level HUD and the pop-up manager take these over once a level has them; until
    // then a level must still drive forwards when the accelerator is pressed.
    game.prefs().set_int(keys::kDriveMode, keys::kDriveMode.first_run);
    game.prefs().set_int(keys::kCanShowSteeringWheel, keys::kCanShowSteeringWheel.first_run);
    // The drop-off hand-off flag belongs to one level: a 1 left by the last one would
    // run the completion check of this one.
    game.prefs().set_int(keys::kCanCallLevelComp, flag::kNo);
}

void build_level_file(Game& game, const std::filesystem::path& file) {
    write_level_start_keys(game);
    if (!SceneFileLoader(game).load_file(file.string())) {
        game.log().errorf("Level {} could not be read; an empty scene was built instead",
                          file.string());
        build_empty(game);
        return;
    }
    // A level that cannot be played is not shown half-built: its objects go and the
    // refused-level screen (the message, the way back to the menu) takes its place.
    if (const auto why = refuse_reason(game, file.string())) {
        game.log().errorf("{}; the level is refused", *why);
        game.unload_scene_objects();
        build_refused_screen(game);
    }
}

void add_level_scene(Game& game, const std::string& name, const std::filesystem::path& file) {
    game.scenes().registry().add(name, [file](Game& g) { build_level_file(g, file); });
}

void register_level(Game& game) {
    add_level_scene(game, kTestGroundScene, "levels/test_ground.json");
    add_level_scene(game, kTestLevelScene, "levels/test_level.json");
    add_level_scene(game, std::string(scene_names::kIntroLevel), "levels/intro_level.json");
    // The numbered levels: "Level1" is written by hand, the others by scripts/gen_levels.py.
    for (int n = kFirstLevel; n < kFirstLevel + kLevelCount; ++n)
        add_level_scene(game, level_scene(n), "levels/level" + std::to_string(n) + ".json");
}

}  // namespace mr::game
