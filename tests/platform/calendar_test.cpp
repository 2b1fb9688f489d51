// The calendar clock's dates: what is read, what is refused, and the text written back.

#include <gtest/gtest.h>

#include "platform/time.h"

namespace mr {
namespace {

struct DateCase {
    const char* text;
    // No value means that the text must be refused; 0 is a valid result, the first second of 1970.
    std::optional<std::int64_t> seconds;
};

TEST(CalendarDates, ReadsRealDatesAndRefusesTheRest) {
    // 2026-12-24 is day 20811 after 1970-01-01, and 20811 * 86400 gives 1798070400; the time
    // 13:05:09 adds 47109. The "+026" case has the right length but a sign where a digit belongs.
    const DateCase cases[] = {
        {"1970-01-01", 0},
        {"2026-12-24", 1'798'070'400},
        {"2026-12-24T13:05:09", 1'798'070'400 + 13 * 3600 + 5 * 60 + 9},
        {"2024-02-29", 1'709'164'800},  // a leap day
        {"9999-12-31T23:59:59", 253'402'300'799},
        {"2026-02-29", std::nullopt},  // not a leap year
        {"2026-04-31", std::nullopt},
        {"2026-13-01", std::nullopt},
        {"2026-00-10", std::nullopt},
        {"1969-12-31", std::nullopt},
        {"2026-12-24T24:00:00", std::nullopt},
        {"2026-12-24T23:60:00", std::nullopt},
        {"2026-12-24 10:00:00", std::nullopt},
        {"2026-12-24T10:00", std::nullopt},
        {"2026-1-24", std::nullopt},
        {"+026-12-24", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_utc_date(c.text), c.seconds) << c.text;
}

TEST(CalendarDates, WrittenTextReadsBackAsTheSameSecond) {
    for (const char* text : {"1970-01-01T00:00:00", "2024-02-29T12:34:56", "2026-12-31T23:59:59"}) {
        const auto seconds = parse_utc_date(text);
        ASSERT_TRUE(seconds) << text;
        // The fraction must be cut off, not rounded: 23:59:59.999 on the last day of 2026 would
        // otherwise be written as the first second of 2027.
        EXPECT_EQ(format_utc_date(static_cast<double>(*seconds) + 0.999), text);
    }
}

TEST(CalendarDates, TheClockRunsWithUnscaledTime) {
    Time time;
    // A scale of 0 stops scaled time, yet the frame of 2.5 seconds must still move the calendar
    // from 100 to 102.5. The text drops the half second, and 102 seconds is 00:01:42.
    time.set_time_scale(0);
    time.set_utc_seconds(100);
    time.begin_frame(2.5);
    EXPECT_DOUBLE_EQ(time.utc_seconds(), 102.5);
    EXPECT_EQ(time.utc_text(), "1970-01-01T00:01:42");
}

}  // namespace
}  // namespace mr
