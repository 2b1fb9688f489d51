#pragma once
// The key-based text system's reader: the languages of a text table as `Language`s (a name
// and a map from key to text), read once when the reader is created and kept across scene
// switches.
//
// "MultiLanguageData" is the game's one text table (the same rows every screen reads);
// another `resourceFileName` names `text/<name>.txt` in the asset folder, read by the same
// parser. A row's empty or missing cell reads as the text of the first column, so a key
// asked in any language gives a text when the row has one at all.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/component.h"
#include "platform/object.h"

#include "platform/text_table.h"

namespace mr {
class FieldReader;
}  // namespace mr

namespace mr::game::Localization {

/// One language of the table: its upper-case name and its texts by key.
class Language {
public:
    /// From a header cell: trimmed, upper case.
    explicit Language(std::string_view header_cell);

    std::string name;
    std::map<std::string, std::string, std::less<>> keyValuePair;

    /// The text of `key`, or "" when the key is not there.
    const std::string& ValueOfKey(std::string_view key) const;
    /// Adds `key` (a key already there keeps its text: the first line wins).
    void SetKeyValue(std::string key, std::string value);
};

/// The reader of the key-based texts; one per game, surviving scene switches.
class TextReader final : public Component {
public:
    /// The table's name ("MultiLanguageData", or a file `text/<name>.txt`).
    std::string resourceFileName = "MultiLanguageData";
    /// The languages in header order.
    std::vector<Language> allLanguages;

    /// Reads the scene fields.
    void load(FieldReader& r);
    /// Becomes the game's reader, survives scene switches and reads the table.
    void awake() override;
    /// Stops being the game's reader.
    void on_destroy() override;

    /// Loads the table named by `resourceFileName`.
    void ReadTextAndSplitFromResources();
    /// Builds `allLanguages` from the loaded table.
    void CountLanguagesAndSetTexts();

    /// The game's reader (null when none was created).
    static TextReader* Instance(Game& game);
    /// Languages of the game's reader (0 when none).
    static std::int32_t numberOfLanguages(Game& game);

private:
    const TextTable* table_ = nullptr;
    std::vector<TextTable> own_table_;  // a table other than the game's one
};

/// `table`'s languages with every key's texts, empty cells read as the first column.
std::vector<Language> languages_of(const TextTable& table);

}  // namespace mr::game::Localization
