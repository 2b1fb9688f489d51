#pragma once
// What the start-up sequence asks of parts of the service object that are built elsewhere:
// the ad networks, the social login, the native bridge. Each call here is the one place
// the start-up reaches such a part; a part this build does not have is logged and skipped,
// and the sequence goes on (a start-up ad that never answers is ended by its bound).

#include <optional>
#include <string>
#include <string_view>

namespace mr {
class Game;
}

namespace mr::game {

/// Starts the named handler's Initialize() (an ad network, the social login). This build
/// has none of them: logged at info level.
void start_network(Game& game, std::string_view handler);

/// The processor family from the native bridge ("X86", "ARM", "AAR"); nullopt without a
/// bridge.
std::optional<std::string> bridge_architecture(Game& game);
/// Shows the update dialog through the native bridge; false without a bridge.
bool bridge_show_update_dialog(Game& game, const std::string& message, const std::string& yes,
                               const std::string& no);
/// Preloads the exit page through the native bridge; false without a bridge.
bool bridge_load_web_view(Game& game);

/// The text of `key` in the player's language (English when none is chosen, or the
/// language has no text for it); `fallback` when the table has no such key.
std::string startup_text(Game& game, std::string_view key, std::string_view fallback);

}  // namespace mr::game
