#pragma once
// The language a screen speaks: the game's one text table, read once at start, and the
// writing of a language's texts, sizes and places into the labels of the running scene.
//
// A screen reads "SelectedLanguage" when it starts. 2 and on write that column of the
// table into every label that names a key. 1 (English) writes nothing on most screens (the
// scene's texts and sizes are the English ones); the loading screens write it too. 0 (never chosen)
// and any number without a language keep the scene's texts; a number other than 0 is logged.

#include <optional>
#include <string_view>

namespace mr {
class Game;
class TextTable;
}  // namespace mr

namespace mr::game {

/// Where the text table lives under the asset folder.
inline constexpr std::string_view kTextTableFile = "text/MultiLanguageData.txt";

/// Reads the text table into the game (once; a second call keeps the first table).
void load_text_table(Game& game);
/// The game's text table (empty until load_text_table ran).
const TextTable& text_table(Game& game);

/// "SelectedLanguage" as a language number (1 to the number of languages), or nullopt when
/// no language applies (0 silently, any other number logged).
std::optional<int> screen_language(Game& game);

/// What English (language 1) does on a screen.
enum class EnglishTexts {
    scene,  ///< the scene's texts and sizes are the English ones: nothing is written
    table,  ///< written from the table like any other language (the loading screens)
};

/// Writes language `language` into every label of the running scene that names a key,
/// shown or hidden. Numbers without a column write nothing. Labels whose key has no text
/// in the language keep theirs, logged once per key.
void localize_scene(Game& game, int language, EnglishTexts english = EnglishTexts::scene);

}  // namespace mr::game
