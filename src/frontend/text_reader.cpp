/*
 * Turns a text table into per-language key maps and keeps one reader per game to hold them. On
 * awake the first reader claims the shared slot, picks its table and then builds its languages
 * from it; a later one removes itself. The static accessors read that shared state, not a
 * particular reader.
 */
#include "frontend/text_reader.h"

#include "frontend/screen_language.h"
#include "platform/asset_path.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "platform/text_table.h"

namespace mr::game::Localization {

namespace {

constexpr std::string_view kGameTable = "MultiLanguageData";

struct ReaderShared {
    Ref<TextReader> instance;
    std::int32_t languages = 0;
};

}  // namespace

Language::Language(std::string_view header_cell) : name(language_name_key(header_cell)) {}

const std::string& Language::ValueOfKey(std::string_view key) const {
    // Static because the method returns a reference, which must stay valid after the call when the
    // key is absent.
    static const std::string kNone;
    const auto it = keyValuePair.find(key);
    return it == keyValuePair.end() ? kNone : it->second;
}

void Language::SetKeyValue(std::string key, std::string value) {
    keyValuePair.emplace(std::move(key), std::move(value));
}

std::vector<Language> languages_of(const TextTable& table) {
    std::vector<Language> out;
    out.reserve(table.language_count());
    for (std::size_t i = 0; i < table.language_count(); ++i)
        out.emplace_back(table.language_name(i));
    for (const std::string& key : table.keys()) {
        const std::string* first = table.find(key, 0);
        for (std::size_t i = 0; i < out.size(); ++i) {
            const std::string* text = table.find(key, i);
            // For a row with only "Play" in column 0, the other languages get "Play" as well; if
            // column 0 has no text either, the key is stored with an empty string.
            if (!text) text = first;
            out[i].SetKeyValue(key, text ? *text : std::string());
        }
    }
    return out;
}

void TextReader::load(FieldReader& r) {
    r.read("resourceFileName", resourceFileName);
}

void TextReader::awake() {
    auto& shared = game().shared<ReaderShared>();
    if (shared.instance && shared.instance.get() != this) {
        log().info("TextReader: the game has its reader already; this one is removed");
        game().destroy(game_object());
        // Returning here leaves the shared reader and language count untouched and loads no table
        // for the duplicate.
        return;
    }
    shared.instance = Ref<TextReader>(this);
    game_object().dont_destroy_on_load();
    ReadTextAndSplitFromResources();
    CountLanguagesAndSetTexts();
}

void TextReader::on_destroy() {
    auto& shared = game().shared<ReaderShared>();
    // The test keeps the end of a duplicate from clearing the real reader's entry. The reset also
    // zeroes the language count.
    if (shared.instance.get() == this) shared = {};
}

void TextReader::ReadTextAndSplitFromResources() {
    own_table_.clear();
    table_ = nullptr;
    if (resourceFileName == kGameTable) {
        load_text_table(game());
        table_ = &text_table(game());
        return;
    }
    std::string why;
    const auto file = asset_file(game().asset_dir(), "text/" + resourceFileName + ".txt", why);
    if (!file) {
        log().errorf("TextReader: no text table \"{}\" ({}); every key reads empty",
                     resourceFileName, why);
        return;
    }
    own_table_.push_back(TextTable::load_file(*file, log()));
    // Points into own_table_, which was cleared above and so holds just this element; adding
    // another table later could move it and leave the pointer dangling.
    table_ = &own_table_.back();
}

void TextReader::CountLanguagesAndSetTexts() {
    // Needs ReadTextAndSplitFromResources to have run first; with no table the list is empty and
    // the shared count becomes 0.
    allLanguages = table_ ? languages_of(*table_) : std::vector<Language>{};
    game().shared<ReaderShared>().languages = static_cast<std::int32_t>(allLanguages.size());
}

TextReader* TextReader::Instance(Game& game) {
    return game.shared<ReaderShared>().instance.get();
}

std::int32_t TextReader::numberOfLanguages(Game& game) {
    return game.shared<ReaderShared>().languages;
}

}  // namespace mr::game::Localization
