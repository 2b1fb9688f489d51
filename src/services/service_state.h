#pragma once
// What the service layer's parts share without reaching into each other: whether the
// network is there (the start-up probe's result). Calls on the service object
// "PluginManager" by operation name: state/service_calls.h.

#include <optional>
#include <string_view>

#include "state/service_calls.h"  // kPluginManager, call_plugin_manager

namespace mr {
class Game;
}

namespace mr::game {

/// The start-up probe's result (Game::shared<ServiceConnectivity>()); unset until the
/// probe has run.
struct ServiceConnectivity {
    std::optional<bool> isInternetAvailable;
};

/// The probe's result once it ran; before that, whether the system reports a network.
bool internet_available(Game& game);

}  // namespace mr::game
