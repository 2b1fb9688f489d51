#pragma once
// The game's text table: every text a player sees, by key, one column per language.
//
// File form (tab-separated UTF-8, one line per row, "\r\n" line ends accepted):
//   line 1      cell 0 ignored, cells 1..n the language names ("English", "Arabic", ...)
//   every line  cell 0 the key, cells 1..n its text in each language, cell n + 1 a note
//               (where the texts come from); further cells are a fault
//   "#..."      a line whose first cell starts with '#' is a comment; blank lines are skipped
// A language's name is its header cell trimmed and in upper case. When a key occurs twice the
// first line wins. An empty cell means "no text in that language": callers keep their own.
//
// Faults (missing or empty file, no languages, a short line, a repeated or empty key) are
// logged with the file and line; whatever can be read is kept.

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mr {

class Log;

/// Texts by key and language, read from the tab-separated table.
class TextTable {
public:
    /// Reads the table from its text; `source` names it in log lines.
    static TextTable parse(std::string_view text, std::string_view source, Log& log);
    /// Reads the table from a file; a missing or unreadable file is logged and gives an
    /// empty table (every caller then keeps its own texts).
    static TextTable load_file(const std::filesystem::path& file, Log& log);

    /// Number of languages (columns after the key).
    std::size_t language_count() const { return languages_.size(); }
    /// The upper-case name of language `index` (0-based column), "" when out of range.
    const std::string& language_name(std::size_t index) const;
    /// The 0-based column of the language called `name` (any letter case, trimmed).
    std::optional<std::size_t> language_index(std::string_view name) const;

    /// The text of `key` in language `index` (0-based); null when the key is unknown, the
    /// language out of range or the cell empty.
    const std::string* find(std::string_view key, std::size_t index) const;
    /// The text of `key` in language `index`, or "" (as a missing key reads).
    std::string text(std::string_view key, std::size_t index) const;
    /// Whether the table has a row for `key`.
    bool has_key(std::string_view key) const { return rows_.contains(std::string(key)); }
    /// The note cell of `key` ("" when none).
    const std::string& note(std::string_view key) const;
    /// Every key, in file order.
    const std::vector<std::string>& keys() const { return order_; }

private:
    struct Row {
        std::vector<std::string> texts;  // one per language, "" for none
        std::string note;
    };
    std::vector<std::string> languages_;
    std::unordered_map<std::string, Row> rows_;
    std::vector<std::string> order_;
};

/// `pattern` with every "{name}" replaced by values[name]; unknown names stay as written.
std::string insert_values(std::string_view pattern,
                          const std::map<std::string, std::string>& values);

/// Upper case of ASCII letters, surrounding white space removed (language names).
std::string language_name_key(std::string_view name);

}  // namespace mr
