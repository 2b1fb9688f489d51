#include "services/startup_seams.h"

#include "frontend/screen_language.h"
#include "platform/game.h"
#include "platform/text_table.h"
#include "state/keys.h"

namespace mr::game {

void start_network(Game& game, std::string_view handler) {
    game.log().infof("{}.Initialize(): not in this build; skipped", handler);
}

std::optional<std::string> bridge_architecture(Game&) {
    return std::nullopt;
}

bool bridge_show_update_dialog(Game&, const std::string&, const std::string&,
                               const std::string&) {
    return false;
}

bool bridge_load_web_view(Game&) {
    return false;
}

std::string startup_text(Game& game, std::string_view key, std::string_view fallback) {
    const TextTable& table = text_table(game);
    const int language = game.prefs().get_int(keys::kSelectedLanguage);
    if (language >= 1 && static_cast<std::size_t>(language) <= table.language_count()) {
        if (const std::string* t = table.find(key, static_cast<std::size_t>(language - 1)))
            return *t;
    }
    if (const std::string* t = table.find(key, 0)) return *t;
    return std::string(fallback);
}

}  // namespace mr::game
