#include "scenes/game_setup.h"

#include <string>

#include "frontend/button_anims.h"
#include "frontend/garage_components.h"
#include "frontend/intro_manager.h"
#include "frontend/loading.h"
#include "frontend/menu.h"
#include "frontend/menu_components.h"
#include "frontend/render_scale_setting.h"
#include "frontend/screen_language.h"
#include "frontend/select_language.h"
#include "frontend/settings_game.h"
#include "level/frame_components.h"
#include "level/level_builder.h"
#include "level/level_components.h"
#include "passengers/passengers_components.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "results/level_complete.h"
#include "scenes/driver_setup.h"
#include "services/analytics_handler.h"
#include "services/google_play_games_handler.h"
#include "services/service_components.h"
#include "services/startup.h"
#include "state/keys.h"

namespace mr::game {

namespace {
SceneBuilder from_file(std::string file) {
    return [file = std::move(file)](Game& g) { SceneFileLoader(g).load_file(file); };
}
}  // namespace

void register_game(Game& game) {
    // Every screen's texts, read once when the game starts.
    load_text_table(game);
    ComponentTypes& types = game.component_types();
    types.add<Loading>("Loading");
    types.add<Loading1>("Loading1");
    types.add<LoadingNew>("LoadingNew");
    types.add<IntroManager>("IntroManager");
    types.add<SelectLanguage>("SelectLanguage");
    types.add<Menu>("Menu");
    types.add<Settings_Game>("Settings_Game");
    types.add<RenderScaleSetting>("RenderScaleSetting");
    types.add<ButtonAnims>("ButtonAnims");
    register_level_components(types);
    register_service_components(types);
    register_house_components(types);
    register_menu_components(types);
    register_frame_components(types);
    register_level_complete_components(types);
    register_garage_components(types);
    register_passengers_components(types);
    register_games_service_components(types);

    // Build order (the start-up scenes are put in front of these at the end).
    SceneRegistry& scenes = game.scenes().registry();
    scenes.add(std::string(scene_names::kSplash), from_file("scenes/splash.json"));
    scenes.add(std::string(scene_names::kSelectLanguage), from_file("scenes/select_language.json"));
    scenes.add(std::string(scene_names::kMenu), from_file("scenes/menu.json"));
    scenes.add(std::string(scene_names::kLoading), from_file("scenes/loading.json"));
    // The level list and the garage.
    scenes.add(std::string(scene_names::kLevelSelection), from_file("scenes/level_selection.json"));
    scenes.add(std::string(scene_names::kBusSelection), from_file("scenes/bus_selection.json"));
    register_level(game);
    // The animal puzzles: reached by name only, no scene leads to them.
    scenes.add("Puzzle", from_file("scenes/puzzle_deer.json"));
    scenes.add("DuckPuzzle", from_file("scenes/puzzle_duck.json"));
    scenes.add("FoxPuzzle", from_file("scenes/puzzle_fox.json"));
    scenes.add("SqurrielPuzzle", from_file("scenes/puzzle_squirrel.json"));
    // The driver walk-in and the level failed screen.
    register_driver_and_level_failed(game);
    // Level results.
    scenes.add(std::string(scene_names::kLevelComplete), from_file("scenes/level_complete.json"));
    // The start-up scenes go in front: the game starts in "SampleScene".
    register_startup(game);
}

}  // namespace mr::game
