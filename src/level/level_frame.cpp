#include "level/level_frame.h"

#include "level/level_rules.h"
#include "platform/game.h"
#include "platform/game_object.h"
#include "state/keys.h"

namespace mr::game {

namespace {
constexpr std::string_view kPluginManager = "PluginManager";
}  // namespace

void use_back_key(Game& game) {
    game.shared<BackKeyShared>().used_in_frame = game.time().frame_index();
}

bool back_key_used(const Game& game) {
    // shared() makes the value on first use; reading through a const game must not.
    return const_cast<Game&>(game).shared<BackKeyShared>().used_in_frame ==
           game.time().frame_index();
}

std::string played_level_scene(Game& game) {
    if (const LevelRules* rules = LevelRules::find(game); rules && rules->level >= kFirstLevel)
        return level_scene(rules->level);
    return game.scenes().active_scene_name();
}

void call_plugin_manager(Game& game, std::string_view operation) {
    GameObject* manager = game.find(kPluginManager);
    if (manager) {
        for (const auto& c : manager->components()) {
            if (c->has_operation(operation)) {
                c->call(operation);
                return;
            }
        }
    }
    game.log().infof("No service object; {} skipped", operation);
}

}  // namespace mr::game
