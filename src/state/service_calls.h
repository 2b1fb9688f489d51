#pragma once
// Calls from any part of the game to the long-lived service object "PluginManager" (the
// object of the start-up scene that survives every switch: ads, page reports, the store,
// sharing), reached by operation name. A game started without the services (a test, a scene
// opened by name) has no such object: the call is skipped with an info line. A service
// object without the operation is a fault of the scene data: the call is skipped with an
// error line naming the operation.

#include <string_view>

#include "platform/value.h"

namespace mr {
class Game;
}

namespace mr::game {

/// The name of the service object; the native library addresses its answers to it.
inline constexpr std::string_view kPluginManager = "PluginManager";

/// True when the service object exists in the game.
bool service_object_exists(Game& game);

/// What became of a call on the service object.
enum class ServiceCall { done, no_service_object, no_operation };

/// Calls `operation` with `arg` on the service object. Logged when it does not happen:
/// "No service object; OPERATION skipped" (info) or "The service object has no operation
/// \"OPERATION\"; skipped" (error).
ServiceCall call_service(Game& game, std::string_view operation, const Value& arg = {});

/// call_service, true when the operation ran.
inline bool call_plugin_manager(Game& game, std::string_view operation, const Value& arg = {}) {
    return call_service(game, operation, arg) == ServiceCall::done;
}

}  // namespace mr::game
