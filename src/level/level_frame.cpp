#include "level/level_frame.h"

#include "level/level_rules.h"
#include "platform/game.h"
#include "platform/game_object.h"
#include "state/keys.h"

namespace mr::game {

namespace {
constexpr std::string_view kPluginManager = "PluginManager";
}  // namespace

std::string played_level_scene(Game& game) {
    if (const LevelRules* rules = LevelRules::find(game); rules && rules->level >= kFirstLevel)
        return level_scene(rules->level);
    return game.scenes().active_scene_name();
}

void call_plugin_manager(Game& game, std::string_view operation) {
    GameObject* manager = game.find(kPluginManager);
    if (!manager || !manager->send_message(operation))
        game.log().infof("No service object; {} skipped", operation);
}

}  // namespace mr::game
