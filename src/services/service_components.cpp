#include "services/service_components.h"

#include "platform/component_types.h"
#include "services/server_data_handler.h"
#include "state/game_data_handler.h"

namespace mr::game {

void register_service_components(ComponentTypes& types) {
    types.add<ServerDataHandler>("ServerDataHandler");
    types.add<GameDataHandler>("GameDataHandler");
}

}  // namespace mr::game
