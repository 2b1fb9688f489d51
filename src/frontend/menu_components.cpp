#include "frontend/menu_components.h"

#include "frontend/daily_bonus.h"
#include "platform/component_types.h"

namespace mr::game {

void register_menu_components(ComponentTypes& types) {
    types.add<DailyBonusScript>("DailyBonusScript");
}

}  // namespace mr::game
