/*
 * Converts between UTC calendar text and seconds since 1970-01-01, and reads the computer's clock
 * that a Time object starts from. Both directions go through a count of whole days plus the
 * seconds within the day, without time zones or leap seconds. Parsing is strict about length,
 * separators and ranges, while formatting also takes seconds before 1970.
 */
#include "platform/time.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace mr {

namespace {
// Reads exactly `n` digits at `at`; -1 when one is missing.
int digits(std::string_view s, std::size_t at, std::size_t n) {
    if (at + n > s.size()) return -1;
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}
}  // namespace

double Time::computer_clock() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::string Time::utc_text() const {
    return format_utc_date(utc_seconds());
}

std::optional<std::int64_t> parse_utc_date(std::string_view s) {
    using namespace std::chrono;
    // The length is settled first, so the fixed positions read below lie inside the text.
    if (s.size() != 10 && s.size() != 19) return std::nullopt;
    const int y = digits(s, 0, 4), mo = digits(s, 5, 2), d = digits(s, 8, 2);
    if (y < 1970 || mo < 0 || d < 0 || s[4] != '-' || s[7] != '-') return std::nullopt;
    int h = 0, mi = 0, sec = 0;
    if (s.size() == 19) {
        h = digits(s, 11, 2);
        mi = digits(s, 14, 2);
        sec = digits(s, 17, 2);
        if (s[10] != 'T' || s[13] != ':' || s[16] != ':' || h < 0 || h > 23 || mi < 0 || mi > 59 ||
            sec < 0 || sec > 59)
            return std::nullopt;
    }
    const year_month_day date{year{y}, month{static_cast<unsigned>(mo)},
                              day{static_cast<unsigned>(d)}};
    // Catches dates the digit checks let through, such as 2023-02-30 or month 13.
    if (!date.ok()) return std::nullopt;
    const auto days = sys_days{date}.time_since_epoch().count();
    return static_cast<std::int64_t>(days) * 86400 + h * 3600 + mi * 60 + sec;
}

std::string format_utc_date(double seconds) {
    using namespace std::chrono;
    const auto whole = static_cast<std::int64_t>(std::floor(seconds));
    // Integer division truncates toward zero, so negative values are shifted to round down: -1
    // gives day -1 and second 86399, which reads 1969-12-31T23:59:59.
    const std::int64_t day_count = whole >= 0 ? whole / 86400 : (whole - 86399) / 86400;
    const std::int64_t in_day = whole - day_count * 86400;
    const year_month_day date{sys_days{days{day_count}}};
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(in_day / 3600), static_cast<int>(in_day / 60 % 60),
                  static_cast<int>(in_day % 60));
    return text;
}

}  // namespace mr
