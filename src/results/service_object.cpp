/*
 * Looks the service object up by name on each call and keeps no pointer to it. A missing object is
 * an ordinary outcome, logged as info; a missing operation is an error; both return false.
 */
#include "results/service_object.h"

#include "platform/game.h"

namespace mr::game {

bool service_object_exists(Game& game) {
    return game.find(kServiceObject) != nullptr;
}

bool call_service_object(Game& game, std::string_view operation, const Value& arg,
                         std::string_view what) {
    GameObject* services = game.find(kServiceObject);
    if (!services) {
        game.log().infof("No {}: {} skipped", kServiceObject, what);
        return false;
    }
    if (!services->send_message(operation, arg)) {
        game.log().errorf("{} has no operation \"{}\": {} skipped", kServiceObject, operation,
                          what);
        return false;
    }
    return true;
}

}  // namespace mr::game
