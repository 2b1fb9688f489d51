/*
 * Turns tab-separated text into rows of texts, one per language, and answers lookups by key and
 * column. The input is cut into lines and then cells as views into the caller's buffer; what is
 * kept is copied into strings, so the table does not depend on that buffer. The header is read
 * first because its number of languages sizes and checks each later row. A faulty row is logged
 * without stopping the read, and lookups answer an unknown key with null or an empty string. A
 * separate helper fills named values into a text.
 */
#include "platform/text_table.h"

#include <fstream>
#include <sstream>

#include "platform/log.h"

namespace mr {

namespace {

// The parts are views into the text, which must outlive them. Empty parts are kept, so "a\t\tb"
// gives three cells and columns stay in step. An empty text gives one empty part, so callers can
// read element 0 without a check.
std::vector<std::string_view> split(std::string_view text, char at) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(at, start);
        if (end == std::string_view::npos) {
            out.push_back(text.substr(start));
            return out;
        }
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

bool blank(std::string_view s) {
    return s.find_first_not_of(" \t\r") == std::string_view::npos;
}

}  // namespace

// Header cells and looked-up names both pass through here, which is what makes their match ignore
// case and outer spaces: " english " becomes "ENGLISH". Only the bytes a to z change, so UTF-8
// letters beyond ASCII stay intact.
std::string language_name_key(std::string_view name) {
    const std::size_t first = name.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const std::size_t last = name.find_last_not_of(" \t\r\n");
    std::string out(name.substr(first, last - first + 1));
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

TextTable TextTable::parse(std::string_view text, std::string_view source, Log& log) {
    TextTable table;
    // Left in place, a byte order mark would make a blank first line count as a header.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::vector<std::string_view> lines = split(text, '\n');
    for (std::string_view& l : lines) {
        if (l.ends_with('\r')) l.remove_suffix(1);
    }
    if (lines.empty() || blank(lines[0])) {
        log.errorf("Text table {}: empty, no languages; every screen keeps its own texts", source);
        return table;
    }
    const std::vector<std::string_view> header = split(lines[0], '\t');
    for (std::size_t i = 1; i < header.size(); ++i)
        table.languages_.push_back(language_name_key(header[i]));
    const std::size_t n = table.languages_.size();
    if (n == 0) {
        log.errorf(
            "Text table {}: the first line names no languages; every screen keeps its "
            "own texts",
            source);
        return table;
    }
    std::unordered_map<std::string, std::size_t> first_line;
    for (std::size_t li = 1; li < lines.size(); ++li) {
        const std::string_view line = lines[li];
        // The whole line is tested, tabs included, so a row of empty cells is skipped silently and
        // not reported as having no key.
        if (blank(line) || line.starts_with('#')) continue;
        const std::size_t number = li + 1;  // as an editor counts lines
        const std::vector<std::string_view> cells = split(line, '\t');
        const std::string key(cells[0]);
        if (key.empty()) {
            log.errorf("Text table {} line {}: no key; the line is left out", source, number);
            continue;
        }
        if (auto it = first_line.find(key); it != first_line.end()) {
            log.errorf("Text table {} line {}: key \"{}\" repeats line {}; the first is used",
                       source, number, key, it->second);
            continue;
        }
        // With n = 2, three cells (key and texts) or four (with a note) are in order; two cells
        // log "1 of 2 texts" and six log 2 extra cells. The row is stored in each case.
        if (cells.size() < n + 1) {
            log.errorf(
                "Text table {} line {}: key \"{}\" has {} of {} texts; the missing "
                "languages keep the scene's text",
                source, number, key, cells.size() - 1, n);
        } else if (cells.size() > n + 2) {
            log.errorf(
                "Text table {} line {}: key \"{}\" has {} cells after its texts and "
                "note; they are ignored",
                source, number, key, cells.size() - n - 2);
        }
        Row row;
        // Each row gets n texts whatever the line holds; absent cells stay empty, which find
        // reports as no text.
        row.texts.resize(n);
        for (std::size_t i = 0; i < n && i + 1 < cells.size(); ++i)
            row.texts[i] = std::string(cells[i + 1]);
        if (cells.size() > n + 1) row.note = std::string(cells[n + 1]);
        first_line.emplace(key, number);
        table.order_.push_back(key);
        table.rows_.emplace(key, std::move(row));
    }
    return table;
}

TextTable TextTable::load_file(const std::filesystem::path& file, Log& log) {
    // Binary mode keeps line ends as they are in the file; parse strips the "\r".
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        log.errorf("Text table {} cannot be read; every screen keeps its own texts", file.string());
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parse(text.str(), file.filename().string(), log);
}

const std::string& TextTable::language_name(std::size_t index) const {
    // The function returns a reference, so the empty answer has to outlive the call.
    static const std::string kNone;
    return index < languages_.size() ? languages_[index] : kNone;
}

std::optional<std::size_t> TextTable::language_index(std::string_view name) const {
    const std::string wanted = language_name_key(name);
    for (std::size_t i = 0; i < languages_.size(); ++i) {
        if (languages_[i] == wanted) return i;
    }
    return std::nullopt;
}

// The pointer leads into the table's own row, so it must not be used once the table is gone.
const std::string* TextTable::find(std::string_view key, std::size_t index) const {
    const auto it = rows_.find(std::string(key));
    if (it == rows_.end() || index >= it->second.texts.size()) return nullptr;
    const std::string& t = it->second.texts[index];
    return t.empty() ? nullptr : &t;
}

std::string TextTable::text(std::string_view key, std::size_t index) const {
    const std::string* t = find(key, index);
    return t ? *t : std::string();
}

const std::string& TextTable::note(std::string_view key) const {
    static const std::string kNone;
    const auto it = rows_.find(std::string(key));
    return it == rows_.end() ? kNone : it->second.note;
}

// Works in one pass from left to right and does not search inserted values again, so braces inside
// a value stay as they are. With name = Ann, "Hi {name}, {x}" gives "Hi Ann, {x}".
std::string insert_values(std::string_view pattern,
                          const std::map<std::string, std::string>& values) {
    std::string out;
    out.reserve(pattern.size());
    std::size_t i = 0;
    while (i < pattern.size()) {
        const std::size_t open = pattern.find('{', i);
        if (open == std::string_view::npos) break;
        const std::size_t close = pattern.find('}', open + 1);
        // A brace that is not closed ends the search; the rest is appended unchanged after the
        // loop.
        if (close == std::string_view::npos) break;
        out.append(pattern.substr(i, open - i));
        const std::string name(pattern.substr(open + 1, close - open - 1));
        if (auto it = values.find(name); it != values.end()) {
            out += it->second;
        } else {
            out.append(pattern.substr(open, close - open + 1));
        }
        i = close + 1;
    }
    out.append(pattern.substr(i));
    return out;
}

}  // namespace mr
