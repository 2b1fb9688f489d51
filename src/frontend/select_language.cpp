#include "frontend/select_language.h"

#include <array>

#include "frontend/screen_language.h"
#include "frontend/screen_music.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "platform/text_table.h"
#include "state/keys.h"

namespace mr::game {

namespace {
// Button names in language-number order; "Italin" is the name the scenes use.
constexpr std::array<std::string_view, language::kCount> kButtonNames{
    "USA",    "Arabic", "Japanese",  "French",  "Finnish",
    "German", "Italin", "Norwegian", "Swedish", "Dutch"};
}  // namespace

std::optional<int> language_of_button(std::string_view button_name) {
    for (std::size_t i = 0; i < kButtonNames.size(); ++i) {
        if (kButtonNames[i] == button_name) return static_cast<int>(i) + language::kEnglish;
    }
    return std::nullopt;
}

SelectLanguage::SelectLanguage() {
    bind("SelectLanguGeFun", [this](const Value& v) { SelectLanguGeFun(value_text(v)); });
}

void SelectLanguage::load(FieldReader& r) {
    r.ref("languagetext", languagetext);
    r.read("ButtonActionSound", ButtonActionSound);
    r.read("BgAudio", BgAudio);
}

void SelectLanguage::start() {
    Audio = set_up_screen_music(*this, BgAudio, "Language screen");
    // The screen's own captions speak the language the player comes from (the menu's);
    // the language names under the flags are each in their own language.
    if (const auto n = screen_language(game())) localize_scene(game(), *n);
    // Leaving without a choice means English.
    prefs().set_int(keys::kSelectedLanguage, language::kEnglish);
}

void SelectLanguage::SelectLanguGeFun(const std::string& Language) {
    auto n = language_of_button(Language);
    // A language added to the text table after the first ten has a button named after its
    // column ("Spanish" for a column headed Spanish).
    if (!n) {
        const auto column = text_table(game()).language_index(Language);
        if (column && *column >= static_cast<std::size_t>(language::kCount))
            n = static_cast<int>(*column) + 1;
    }
    if (!n) {
        log().errorf("No language button is called \"{}\"; staying on the language screen",
                     Language);
        return;
    }
    prefs().set_int(keys::kSelectedLanguage, *n);
    game().scenes().load(scene_names::kMenu);
}

}  // namespace mr::game
