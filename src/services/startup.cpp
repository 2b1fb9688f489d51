/*
 * Ties names to code for the start-up: component type names to their classes, and two scene names
 * to functions that load a JSON scene file. A scene file is read when its function is called with
 * a game, not when the function is written here.
 */
#include "services/startup.h"

#include <string>

#include "platform/component_types.h"
#include "platform/game.h"
#include "services/internet_handler.h"
#include "services/main_thread.h"
#include "services/menu_ad_handler.h"
#include "services/plugin_manager.h"
#include "services/track_installs_handler.h"
#include "state/keys.h"

namespace mr::game {

void register_startup(Game& game) {
    ComponentTypes& types = game.component_types();
    types.add<PluginManager>("PluginManager");
    types.add<InternetHandler>("InternetHandler");
    types.add<MainThread>("MainThread");
    types.add<TrackInstallsHandler>("TrackInstallsHandler");
    types.add<MenuAdHandler_Quillon>("MenuAdHandler_Quillon");
    types.add<StartupScreen>("StartupScreen");

    SceneRegistry& scenes = game.scenes().registry();
    scenes.add(std::string(scene_names::kSampleScene),
               [](Game& g) { SceneFileLoader(g).load_file("scenes/sample_scene.json"); });
    scenes.add(std::string(scene_names::kBaseScene),
               [](Game& g) { SceneFileLoader(g).load_file("scenes/base_scene.json"); });
    // The moves look scenes up by name, so they come after both adds. Index 0 is filled before
    // index 1.
    scenes.move_to(scene_names::kSampleScene, 0);
    scenes.move_to(scene_names::kBaseScene, 1);
}

}  // namespace mr::game
