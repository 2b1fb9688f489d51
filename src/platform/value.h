#pragma once
// The argument of a by-name call: a message, a delayed call or a button press.

#include <string>
#include <variant>

namespace mr {

/// Nothing, an integer, a float or a text.
using Value = std::variant<std::monostate, int, float, std::string>;

/// The text in `v`, or the empty text.
inline std::string value_text(const Value& v) {
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    return {};
}
/// The integer in `v` (floats truncated), or 0.
inline int value_int(const Value& v) {
    if (const auto* i = std::get_if<int>(&v)) return *i;
    if (const auto* f = std::get_if<float>(&v)) return static_cast<int>(*f);
    return 0;
}
/// The float in `v` (integers converted), or 0.
inline float value_float(const Value& v) {
    if (const auto* f = std::get_if<float>(&v)) return *f;
    if (const auto* i = std::get_if<int>(&v)) return static_cast<float>(*i);
    return 0.0f;
}

}  // namespace mr
