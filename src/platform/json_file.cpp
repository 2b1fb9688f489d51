#include "platform/json_file.h"

#include <fmt/format.h>

namespace mr {

namespace {

struct TooDeep {};

template <typename Input>
std::optional<nlohmann::json> parse_bounded(Input&& input, std::string& error, int max_depth) {
    // The parser itself does not recurse; the callback stops it at the first list or object
    // that would nest too deep, so a huge file costs no more than its first levels.
    const nlohmann::json::parser_callback_t bound =
        [max_depth](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
            const bool opens = event == nlohmann::json::parse_event_t::object_start ||
                               event == nlohmann::json::parse_event_t::array_start;
            if (opens && depth >= max_depth) throw TooDeep{};
            return true;
        };
    try {
        return nlohmann::json::parse(std::forward<Input>(input), bound, true, true);
    } catch (const TooDeep&) {
        error = fmt::format("its lists and objects are nested more than {} deep", max_depth);
    } catch (const nlohmann::json::exception& e) {
        // "[json.exception.parse_error.101] parse error at line 2, column 3: ..."
        const std::string what = e.what();
        const auto end_of_id = what.find("] ");
        error = end_of_id == std::string::npos ? what : what.substr(end_of_id + 2);
    }
    return std::nullopt;
}

}  // namespace

std::optional<nlohmann::json> parse_json(std::istream& in, std::string& error, int max_depth) {
    return parse_bounded(in, error, max_depth);
}

std::optional<nlohmann::json> parse_json(std::string_view text, std::string& error, int max_depth) {
    return parse_bounded(text, error, max_depth);
}

}  // namespace mr
