/*
 * Turns script text into commands that are checked before they run. A line source hands out one
 * line at a time; parse_line splits it, looks its first word up in the table of shapes and tests
 * the number and kind of its arguments, so a handler can index and convert them without testing
 * again. parse_script does this for a whole text and stops at the first malformed line.
 */
#include "app/headless/script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>

namespace mr::headless {

// An empty text is refused up front because strtod would stop on its terminating zero, which the
// last test takes for a number read whole. "1-2" fails on the end pointer, "1e400" on isfinite,
// "1e10" on the limit.
bool is_number(std::string_view s) {
    // Decimal only: digits, a sign, a point and an exponent (no hexadecimal, no "inf").
    if (s.empty() || s.find_first_not_of("0123456789+-.eE") != std::string_view::npos) return false;
    std::string copy(s);
    char* end = nullptr;
    const double v = std::strtod(copy.c_str(), &end);
    return end && *end == '\0' && std::isfinite(v) && std::abs(v) <= kLargestNumber;
}

bool is_integer(std::string_view s) {
    // Reading into 32 bits makes from_chars report overflow: "2147483647" passes, "2147483648"
    // does not. "12.5" is refused because reading stops at the point.
    std::int32_t v = 0;
    const char* first = s.data();
    // One sign at most: from_chars reads the minus itself, a plus is skipped only before
    // a digit (so "+-5" stays malformed).
    if (s.size() > 1 && s.front() == '+' && s[1] >= '0' && s[1] <= '9') ++first;
    const auto [end, ec] = std::from_chars(first, s.data() + s.size(), v);
    return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

// A quote groups only at the start of a word: "a b"c gives the words a b and c, while a"b c gives
// a"b and c. An empty pair of quotes gives an empty word.
std::optional<std::vector<std::string>> split_words(std::string_view line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i >= line.size()) break;
        std::string word;
        if (line[i] == '"') {
            ++i;
            while (i < line.size() && line[i] != '"') word += line[i++];
            if (i >= line.size()) return std::nullopt;
            ++i;
        } else {
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
                word += line[i++];
        }
        words.push_back(std::move(word));
    }
    return words;
}

namespace {
std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// The text after the first `n` words of `line`, as written (quotes removed when the
// remaining text is one quoted word).
std::string text_after_words(std::string_view line, int n) {
    std::size_t i = 0;
    for (int w = 0; w < n; ++w) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i < line.size() && line[i] == '"') {
            ++i;
            while (i < line.size() && line[i] != '"') ++i;
            ++i;
        } else {
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        }
    }
    std::string_view rest = trim(line.substr(std::min(i, line.size())));
    // Only a lone quoted word loses its quotes: "a b" becomes a b, but "a" "b" stays as written,
    // since its second quote is not the last character.
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"' &&
        rest.find('"', 1) == rest.size() - 1) {
        rest = rest.substr(1, rest.size() - 2);
    }
    return std::string(rest);
}
}  // namespace

std::variant<std::monostate, Command, ParseError> parse_line(std::string_view raw, int number,
                                                             const CommandShapes& shapes) {
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    const std::string_view line = trim(raw);
    // A # further along the line is an ordinary character, so arguments may contain one.
    if (line.empty() || line.front() == '#') return std::monostate{};
    auto words = split_words(line);
    if (!words) return ParseError{number, "unclosed quote"};
    Command c;
    c.line = number;
    c.text = std::string(line);
    c.name = (*words)[0];
    auto shape_it = shapes.find(c.name);
    if (shape_it == shapes.end()) return ParseError{number, "unknown command \"" + c.name + "\""};
    const CommandShape& shape = shape_it->second;
    std::vector<std::string> args(std::make_move_iterator(words->begin() + 1),
                                  std::make_move_iterator(words->end()));
    // With max 2, the line say bob hello  there has three arguments: bob is kept, and the text
    // after two words, hello  there with both its spaces, becomes the second. With fewer arguments
    // than max there is no last text to take.
    if (shape.rest_is_text && static_cast<int>(args.size()) >= shape.max && shape.max > 0) {
        // The last argument is free text: take it as written, spaces and all.
        args.resize(static_cast<std::size_t>(shape.max - 1));
        args.push_back(text_after_words(line, shape.max));
    }
    const int n = static_cast<int>(args.size());
    if (n < shape.min || (shape.max >= 0 && n > shape.max)) {
        std::string expected = shape.min == shape.max
                                   ? std::to_string(shape.min)
                                   : std::to_string(shape.min) + " to " + std::to_string(shape.max);
        return ParseError{number, "\"" + c.name + "\" takes " + expected + " argument(s), got " +
                                      std::to_string(n)};
    }
    for (int idx : shape.numeric) {
        // A position listed as numeric and integer is left to the second loop, so 1.5 is reported
        // as not whole. Positions past the given arguments belong to optional ones and are
        // skipped.
        const bool whole =
            std::find(shape.integer.begin(), shape.integer.end(), idx) != shape.integer.end();
        if (!whole && idx < n && !is_number(args[static_cast<std::size_t>(idx)])) {
            return ParseError{number, "\"" + c.name + "\" needs a number, got \"" +
                                          args[static_cast<std::size_t>(idx)] + "\""};
        }
    }
    for (int idx : shape.integer) {
        if (idx < n && !is_integer(args[static_cast<std::size_t>(idx)])) {
            return ParseError{number, "\"" + c.name + "\" needs a whole number, got \"" +
                                          args[static_cast<std::size_t>(idx)] + "\""};
        }
    }
    // Runs last, so a check may index the first min arguments without testing the count.
    if (shape.check) {
        if (std::string why = shape.check(args); !why.empty())
            return ParseError{number, "\"" + c.name + "\" " + why};
    }
    c.args = std::move(args);
    return c;
}

std::variant<std::vector<Command>, ParseError> parse_script(std::string_view source,
                                                            const CommandShapes& shapes) {
    std::vector<Command> out;
    TextLines lines(source);
    std::string_view line;
    // Blank lines and comments are counted too, so the number matches the line in an editor.
    for (int number = 1; lines.next(line); ++number) {
        auto parsed = parse_line(line, number, shapes);
        if (auto* e = std::get_if<ParseError>(&parsed)) return std::move(*e);
        if (auto* c = std::get_if<Command>(&parsed)) out.push_back(std::move(*c));
    }
    return out;
}

bool TextLines::next(std::string_view& line) {
    // A text ends with its last line; a final end of line starts no further line.
    if (pos_ >= text_.size()) return false;
    std::size_t nl = text_.find('\n', pos_);
    if (nl == std::string_view::npos) nl = text_.size();
    line = text_.substr(pos_, nl - pos_);
    // After an unterminated last line this lands one past the end, which is why the test above
    // uses >=.
    pos_ = nl + 1;
    return true;
}

// The view points into line_ and holds until the next call.
bool StreamLines::next(std::string_view& line) {
    if (!std::getline(in_, line_)) return false;
    line = line_;
    return true;
}

bool StreamLines::rewind() {
    // clear() would also erase the read error that failed() reports, so a broken stream is left as
    // it is. After a normal end, the failure flag must be cleared before seekg can succeed.
    if (in_.bad()) return false;
    in_.clear();
    in_.seekg(0);
    return static_cast<bool>(in_);
}

CommandShape shape(int min, int max, std::vector<int> numeric, bool rest_is_text,
                   std::vector<int> integer) {
    return CommandShape{min, max, std::move(numeric), rest_is_text, std::move(integer), {}};
}

double number_arg(const std::string& word) {
    return std::strtod(word.c_str(), nullptr);
}

std::string number_text(double v) {
    std::ostringstream t;
    t << v;
    return t.str();
}

}  // namespace mr::headless
