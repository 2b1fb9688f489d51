/*
 * A stored probe result wins, even when false, over what the platform reports.
 */
#include "services/service_state.h"

#include "platform/game.h"

namespace mr::game {

bool internet_available(Game& game) {
    const auto& known = game.shared<ServiceConnectivity>().isInternetAvailable;
    return known ? *known : game.app().online();
}

}  // namespace mr::game
