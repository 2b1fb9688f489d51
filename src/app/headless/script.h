#pragma once
// Scripts of the headless runner: one command per line, `#` starts a comment.
// Parsing checks every line before anything runs, so a malformed script never half-runs.
// Scripts are read a line at a time (once to check, once to run), so a long script costs
// no more memory than its longest line.

#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace mr::headless {

/// One command with its words; `rest` is the text after the first `fixed` words.
struct Command {
    int line = 0;
    std::string name;
    std::vector<std::string> args;
    std::string text;  ///< the whole line as written (for messages)
};

/// How many words a command takes: at least `min`, at most `max` (-1: the rest of the
/// line is one last word); which positions must be numbers.
struct CommandShape {
    int min = 0;
    int max = 0;
    std::vector<int> numeric;   ///< argument positions that must parse as numbers
    bool rest_is_text = false;  ///< the last argument takes the rest of the line as written
    std::vector<int> integer;   ///< numeric positions that must be whole 32-bit numbers
    /// Further checks of the arguments: the reason they are malformed, or "" when fine.
    std::function<std::string(const std::vector<std::string>&)> check = {};
};

/// The commands a runner understands, with their shapes.
using CommandShapes = std::unordered_map<std::string, CommandShape>;

/// A command's shape in one line: `shape(1, 2, {1})` takes one or two words, the second a
/// number.
CommandShape shape(int min, int max, std::vector<int> numeric = {}, bool rest_is_text = false,
                   std::vector<int> integer = {});
/// A word the parser has already checked to be a number, as that number.
double number_arg(const std::string& word);
/// A number as scripts and messages write it (shortest form).
std::string number_text(double v);

struct ParseError {
    int line;
    std::string reason;
};

/// Splits a line into words; "double quotes" group words. Returns nullopt on an open quote.
std::optional<std::vector<std::string>> split_words(std::string_view line);

/// Parses one line (`number` counts from 1): a command, nothing for a blank line or a
/// comment, or the reason the line is malformed.
std::variant<std::monostate, Command, ParseError> parse_line(std::string_view line, int number,
                                                             const CommandShapes& shapes);

/// Parses `source`; on the first bad line returns its number and the reason.
std::variant<std::vector<Command>, ParseError> parse_script(std::string_view source,
                                                            const CommandShapes& shapes);

/// The lines of a script, read one at a time and from the start again.
class ScriptLines {
public:
    virtual ~ScriptLines() = default;
    /// The next line (without its end of line); false at the end or on a read error.
    virtual bool next(std::string_view& line) = 0;
    /// Back to the first line; false when the source cannot go back.
    virtual bool rewind() = 0;
    /// True when reading stopped on an error rather than at the end.
    virtual bool failed() const { return false; }
};

/// The lines of a text held in memory (not copied: it must outlive this).
class TextLines : public ScriptLines {
public:
    explicit TextLines(std::string_view text) : text_(text) {}
    bool next(std::string_view& line) override;
    bool rewind() override {
        pos_ = 0;
        return true;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

/// The lines of a stream (a script file), holding one line at a time.
class StreamLines : public ScriptLines {
public:
    explicit StreamLines(std::istream& in) : in_(in) {}
    bool next(std::string_view& line) override;
    bool rewind() override;
    bool failed() const override { return in_.bad(); }

private:
    std::istream& in_;
    std::string line_;
};

/// Largest size a script number may have: far beyond any time, count or coordinate a
/// script needs, small enough that every conversion the commands make is exact.
inline constexpr double kLargestNumber = 1e9;

/// True when `s` is a finite number (integer or decimal) no larger than kLargestNumber.
bool is_number(std::string_view s);
/// True when `s` is a whole number that fits in 32 bits.
bool is_integer(std::string_view s);

}  // namespace mr::headless
