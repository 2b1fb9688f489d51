#pragma once
// Where the online services are. Scene data names each service by its path on the
// services host ("/probe", "/config/BaseData.json"); the host itself is a setting: the
// command line's --service-url, else "service_url" in assets/services/service_settings.json.
// No host: every service address is empty and the game starts offline.

#include <string>
#include <string_view>

namespace mr {
class Game;
}

namespace mr::game {

/// The services host of this run ("" when none), without a trailing "/".
std::string service_host(Game& game);
/// The address of `path` on the services host, "" when there is no host. A `path` that is
/// not a path (an address of its own, an empty text) gives "" too, logged: service
/// addresses come from the setting alone.
std::string service_address(Game& game, std::string_view path);

}  // namespace mr::game
