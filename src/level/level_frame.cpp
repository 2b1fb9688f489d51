/*
 * Names the scene to play from the level number in the rules, falling back to the active scene's
 * own name.
 */
#include "level/level_frame.h"

#include "level/level_rules.h"
#include "platform/game.h"
#include "platform/game_object.h"
#include "state/keys.h"

namespace mr::game {

std::string played_level_scene(Game& game) {
    if (const LevelRules* rules = LevelRules::find(game); rules && rules->level >= kFirstLevel)
        return level_scene(rules->level);
    return game.scenes().active_scene_name();
}

}  // namespace mr::game
