#pragma once
// Scripts of the headless runner: one command per line, `#` starts a comment.
// Parsing checks every line before anything runs, so a malformed script never half-runs.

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
};

/// The commands a runner understands, with their shapes.
using CommandShapes = std::unordered_map<std::string, CommandShape>;

struct ParseError {
    int line;
    std::string reason;
};

/// Splits a line into words; "double quotes" group words. Returns nullopt on an open quote.
std::optional<std::vector<std::string>> split_words(std::string_view line);

/// Parses `source`; on the first bad line returns its number and the reason.
std::variant<std::vector<Command>, ParseError> parse_script(std::string_view source,
                                                            const CommandShapes& shapes);

/// Largest size a script number may have: far beyond any time, count or coordinate a
/// script needs, small enough that every conversion the commands make is exact.
inline constexpr double kLargestNumber = 1e9;

/// True when `s` is a finite number (integer or decimal) no larger than kLargestNumber.
bool is_number(std::string_view s);
/// True when `s` is a whole number that fits in 32 bits.
bool is_integer(std::string_view s);

}  // namespace mr::headless
