#pragma once
// Calls from the result screens to the long-lived service object (store page, rewarded
// video, interstitial, sharing): the scene object named "PluginManager", which survives
// scene switches, reached by operation name. Without it (a game started without the
// services, a desktop build) nothing happens and an info line says so.

#include <string_view>

#include "platform/value.h"

namespace mr {
class Game;
}

namespace mr::game {

/// The service object's name.
inline constexpr std::string_view kServiceObject = "PluginManager";

/// True when the service object exists in the game.
bool service_object_exists(Game& game);

/// Calls `operation` with `arg` on the service object. Returns false when there is no
/// service object (logged at info level, naming `what` the caller wanted) or when it has
/// no such operation (logged as an error).
bool call_service_object(Game& game, std::string_view operation, const Value& arg,
                         std::string_view what);

}  // namespace mr::game
