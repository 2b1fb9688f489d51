/*
 * Looks the service object up by name on each call and sends it one operation, reporting either
 * failure by log line and result.
 */
#include "state/service_calls.h"

#include "platform/game.h"

namespace mr::game {

bool service_object_exists(Game& game) {
    return game.find(kPluginManager) != nullptr;
}

ServiceCall call_service(Game& game, std::string_view operation, const Value& arg) {
    GameObject* services = game.find(kPluginManager);
    if (!services) {
        game.log().infof("No service object; {} skipped", operation);
        return ServiceCall::no_service_object;
    }
    // False is read as an unknown operation, not as one that failed.
    if (!services->send_message(operation, arg)) {
        game.log().errorf("The service object has no operation \"{}\"; skipped", operation);
        return ServiceCall::no_operation;
    }
    return ServiceCall::done;
}

}  // namespace mr::game
