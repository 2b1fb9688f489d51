#pragma once
// What the service layer's parts share without reaching into each other: whether the
// network is there (the start-up probe's result), and calls on the service object
// "PluginManager" by operation name.

#include <optional>
#include <string_view>

#include "platform/value.h"

namespace mr {
class Game;
}

namespace mr::game {

/// The name of the service object; the native library addresses its answers to it.
inline constexpr std::string_view kPluginManager = "PluginManager";

/// The start-up probe's result (Game::shared<ServiceConnectivity>()); unset until the
/// probe has run.
struct ServiceConnectivity {
    std::optional<bool> isInternetAvailable;
};

/// The probe's result once it ran; before that, whether the system reports a network.
bool internet_available(Game& game);

/// Calls `operation` on the service object; false (logged at info level) when the object or
/// the operation is not there.
bool call_plugin_manager(Game& game, std::string_view operation, const Value& arg = {});

}  // namespace mr::game
