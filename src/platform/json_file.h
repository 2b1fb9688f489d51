#pragma once
// Reading the game's JSON data files (scenes, levels, vehicles): one parse for all of them,
// with comments allowed and the nesting bounded.

#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace mr {

/// The deepest nesting of lists and objects a data file may have. The game's files nest 14
/// deep at most, and a scene file's 64 levels of "children" take about 130. Code that walks
/// a document recursively (the loaders, copies, comparisons) would run out of stack on files
/// nested some thousands deep, so those are refused while they are parsed, before anything
/// walks them.
constexpr int kMaxJsonDepth = 256;

/// Parses a JSON document (comments allowed). Empty, with `error` telling where and why,
/// when the text is not valid JSON or nests deeper than `max_depth`.
std::optional<nlohmann::json> parse_json(std::istream& in, std::string& error,
                                         int max_depth = kMaxJsonDepth);
std::optional<nlohmann::json> parse_json(std::string_view text, std::string& error,
                                         int max_depth = kMaxJsonDepth);

}  // namespace mr
