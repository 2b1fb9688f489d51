/*
 * Brings the driver walk-in and the level failed screen into the engine: their component types
 * first, then one scene for each, whose builder reads its scene file when the engine builds the
 * scene, not here.
 */
#include "scenes/driver_setup.h"

#include <string>

#include "level/driver_components.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "results/level_failed.h"
#include "state/keys.h"

namespace mr::game {

void register_driver_and_level_failed(Game& game) {
    register_driver_components(game.component_types());
    register_level_failed_components(game.component_types());
    SceneRegistry& scenes = game.scenes().registry();
    scenes.add(std::string(scene_names::kDriverScene),
               [](Game& g) { SceneFileLoader(g).load_file(kDriverSceneFile); });
    scenes.add(std::string(scene_names::kLevelFailed),
               [](Game& g) { SceneFileLoader(g).load_file(kLevelFailedFile); });
}

}  // namespace mr::game
