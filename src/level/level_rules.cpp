/*
 * Holds a level's number, countdown and winning deliveries. load fills them from the scene, and
 * awake then replaces them from the level plan when the level plays the selected number, so their
 * final values stand only after awake.
 */
#include "level/level_rules.h"

#include "level/level_plan.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "platform/store.h"
#include "state/keys.h"

namespace mr::game {

void LevelRules::load(FieldReader& r) {
    r.read("level", level);
    // Checked in a copy, so a negative limit is reported without replacing the old value.
    float limit = time_limit;
    r.read("time_limit", limit);
    if (limit >= 0)
        time_limit = limit;
    else
        r.error("time_limit", "must not be negative");
    int needed = deliveries;
    r.read("deliveries", needed);
    if (needed >= 1)
        deliveries = needed;
    else
        r.error("deliveries", "must be at least 1");
    r.read("plays_selected_level", plays_selected_level);
}

void LevelRules::awake() {
    if (!plays_selected_level) return;
    const int n = prefs().get_int(keys::kSelectedLevel);
    const PlannedLevel* planned = level_plan(game()).find(n);
    if (!planned) {
        log().errorf(
            "\"{}\" holds {}, which the level plan does not have (1 to {}); the "
            "level keeps its scene's rules",
            keys::kSelectedLevel.name, n, level_plan(game()).levels.size());
        return;
    }
    // Reached only for a number the plan has, so the three values change together or not at all.
    level = planned->level;
    time_limit = planned->time_limit;
    deliveries = planned->deliveries;
}

LevelRules* LevelRules::find(Game& game) {
    return game.find_object_of_type<LevelRules>();
}

}  // namespace mr::game
