/*
 * Keeps one text table per game in a shared holder and uses it to turn the stored language choice
 * into label texts. load_text_table fills the holder; until then text_table hands out an empty
 * table and localize_scene writes nothing. Language numbers count from 1, table columns from 0.
 */
#include "frontend/screen_language.h"

#include <algorithm>
#include <set>
#include <string>

#include "platform/game.h"
#include "platform/label_text.h"
#include "platform/text_table.h"
#include "platform/ui.h"
#include "state/keys.h"

namespace mr::game {

namespace {
struct TextTableHolder {
    TextTable table;
    bool loaded = false;
};
}  // namespace

void load_text_table(Game& game) {
    auto& holder = game.shared<TextTableHolder>();
    if (holder.loaded) return;
    holder.table = TextTable::load_file(game.asset_dir() / kTextTableFile, game.log());
    holder.loaded = true;
}

const TextTable& text_table(Game& game) {
    return game.shared<TextTableHolder>().table;
}

std::optional<int> screen_language(Game& game) {
    const int n = game.prefs().get_int(keys::kSelectedLanguage);
    // A table with a column more than the numbering constants speaks that language too.
    const int count =
        std::max(language::kCount, static_cast<int>(text_table(game).language_count()));
    if (n >= language::kEnglish && n <= count) return n;
    if (n != 0) {
        game.log().errorf(
            "\"{}\" holds {}, which is no language number (1 to {}); keeping the scene texts",
            keys::kSelectedLanguage, n, count);
    }
    return std::nullopt;
}

void localize_scene(Game& game, int language, EnglishTexts english) {
    if (language < language::kEnglish) return;
    if (language == language::kEnglish && english == EnglishTexts::scene) return;
    const TextTable& table = text_table(game);
    const auto index = static_cast<std::size_t>(language - 1);
    // A number within the constants can still lack a column in a short table; it ends here before
    // a label is touched.
    if (index >= table.language_count()) return;
    // Being a set, it yields one log line for labels that share a missing key.
    std::set<std::string> missing;
    for (Label* label : game.find_objects_of_type<Label>(true)) {
        if (!apply_language(*label, table, index)) missing.insert(label->key);
    }
    for (const std::string& key : missing) {
        game.log().errorf("Text table has no {} text for \"{}\"; the label keeps its text",
                          table.language_name(index), key);
    }
}

}  // namespace mr::game
