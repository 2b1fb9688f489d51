#include "level/level_rules.h"

#include "platform/component_types.h"
#include "platform/game.h"

namespace mr::game {

void LevelRules::load(FieldReader& r) {
    r.read("level", level);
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
}

LevelRules* LevelRules::find(Game& game) {
    return game.find_object_of_type<LevelRules>();
}

}  // namespace mr::game
