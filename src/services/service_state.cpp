#include "services/service_state.h"

#include "platform/game.h"

namespace mr::game {

bool internet_available(Game& game) {
    const auto& known = game.shared<ServiceConnectivity>().isInternetAvailable;
    return known ? *known : game.app().online();
}

bool call_plugin_manager(Game& game, std::string_view operation, const Value& arg) {
    GameObject* pm = game.find(kPluginManager);
    if (pm && pm->send_message(operation, arg)) return true;
    game.log().infof("{} is not there to run {}", kPluginManager, operation);
    return false;
}

}  // namespace mr::game
