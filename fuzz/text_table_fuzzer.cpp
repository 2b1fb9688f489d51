// The text table (text/MultiLanguageData.txt): read the way the game reads it, then every
// key looked up in every language, by the screens' table and by the key-based reader.

#include "frontend/text_reader.h"
#include "fuzz_support.h"
#include "platform/log.h"
#include "platform/text_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = mr::fuzz::write_input("MultiLanguageData.txt", data, size);
    mr::Log log(false);
    const mr::TextTable table = mr::TextTable::load_file(file, log);
    const auto languages = mr::game::Localization::languages_of(table);
    std::size_t total = 0;
    for (const std::string& key : table.keys()) {
        for (std::size_t i = 0; i <= table.language_count(); ++i)
            total += table.text(key, i).size();
        for (const auto& language : languages) total += language.ValueOfKey(key).size();
        total += table.note(key).size();
    }
    for (std::size_t i = 0; i <= table.language_count(); ++i)
        total += table.language_index(table.language_name(i)).value_or(0);
    return total == static_cast<std::size_t>(-1);
}
