// The daily bonus on the menu: the streak over calendar days (across the ends of months and
// years), a missed day, a page left unclaimed across a restart, the day table's coins and
// places, and the claim with its tick and delay.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/daily_bonus.h"
#include "frontend_fixture.h"
#include "platform/time.h"
#include "state/keys.h"

namespace mr::game {
namespace {

using frontend_test::FrontEnd;
using frontend_test::TempDir;

// Opens the menu on `date` (UTC) in a fresh run on the same store.
void open_menu_on(FrontEnd& fe, const char* date) {
    fe.restart();
    const auto seconds = parse_utc_date(date);
    ASSERT_TRUE(seconds.has_value()) << date;
    fe.game().time().set_utc_seconds(static_cast<double>(*seconds));
    fe.boot(scene_names::kMenu);
    fe.frames(1);
}

bool page_shown(FrontEnd& fe) {
    return fe.shown("DailyBonusPage");
}

Vec3 local_position(FrontEnd& fe, std::string_view name) {
    GameObject* o = fe.game().find_any(name);
    EXPECT_NE(o, nullptr) << name;
    return o ? o->transform().local_position() : Vec3{};
}

struct Visit {
    const char* date;
    int day;    ///< streak day on the page; 0: no page, the menu shows
    int coins;  ///< balance after the visit
    bool claim = true;
};

void walk(const std::vector<Visit>& visits) {
    TempDir dir;
    FrontEnd fe(dir.path());
    for (const Visit& v : visits) {
        SCOPED_TRACE(v.date);
        open_menu_on(fe, v.date);
        EXPECT_EQ(page_shown(fe), v.day > 0);
        EXPECT_EQ(fe.shown("MenuPanel"), v.day == 0);
        EXPECT_EQ(fe.prefs().get_int(keys::kTotalCoins), v.coins);
        if (v.day == 0) continue;
        EXPECT_EQ(fe.prefs().get_int(keys::kCurrentDayCount), v.day);
        const BonusDay& row = *bonus_day(v.day);
        EXPECT_EQ(fe.text("DayilyBonusText"), row.amount);
        EXPECT_EQ(local_position(fe, "ClaimBtn"), Vec3(row.claim_x, kClaimY, 0));
        if (v.claim) {
            fe.claim_bonus();
            EXPECT_FALSE(page_shown(fe));
            EXPECT_TRUE(fe.shown("MenuPanel"));
        }
    }
}

TEST(DailyBonusTest, TheStreakRunsOnAcrossTheEndsOfMonthsAndYears) {
    walk({
        {"2027-01-30", 1, 100},
        {"2027-01-30T18:00:00", 0, 100},  // the same day after the claim: no page
        {"2027-01-31", 2, 300},
        {"2027-02-01T07:30:00", 3, 600},
        {"2027-02-02", 4, 1000},
        {"2027-02-28", 1, 1100},  // days missed: day 1 again
        {"2027-03-01", 2, 1300},
        {"2027-12-31", 1, 1400},
        {"2028-01-01", 2, 1600},
    });
}

TEST(DailyBonusTest, AMissedDayStartsTheStreakAgain) {
    walk({
        {"2027-05-10", 1, 100},
        {"2027-05-11", 2, 300},
        {"2027-05-13", 1, 400},  // 12 May was missed
        {"2027-05-14", 2, 600},
    });
}

TEST(DailyBonusTest, AnUnbrokenStreakPays700FromDaySevenOn) {
    std::vector<Visit> visits;
    int coins = 0;
    static const char* const kDates[] = {"2027-03-26", "2027-03-27", "2027-03-28", "2027-03-29",
                                         "2027-03-30", "2027-03-31", "2027-04-01", "2027-04-02",
                                         "2027-04-03", "2027-04-04"};
    for (int day = 1; day <= 10; ++day) {
        coins += day < 7 ? day * 100 : 700;
        visits.push_back({kDates[day - 1], day, coins});
    }
    walk(visits);
}

TEST(DailyBonusTest, APageLeftUnclaimedShowsAgainUnpaidAndTheNextDayIsStillDue) {
    walk({
        {"2027-06-01", 1, 100, false},
        {"2027-06-01T20:00:00", 1, 100, false},  // a restart: the same page, no second payment
        {"2027-06-02", 1, 100},                  // still that page; claimed now
        {"2027-06-02T09:00:00", 2, 300},         // the day after the unclaimed check is due
        {"2027-06-02T10:00:00", 0, 300},
        {"2027-06-03", 3, 600, false},
        {"2027-06-03T12:00:00", 3, 600},
        {"2027-06-04", 4, 1000},
    });
}

TEST(DailyBonusTest, TheClaimPutsTheTickOnTheDayAndClosesThePageLater) {
    TempDir dir;
    FrontEnd fe(dir.path());
    open_menu_on(fe, "2027-08-20");
    EXPECT_FALSE(fe.shown("BonusTick"));
    fe.game().find("DailyBonus")->get_component<DailyBonusScript>()->DailyFunction("Other");
    fe.run_for(2);
    EXPECT_FALSE(fe.shown("BonusTick"));
    EXPECT_TRUE(page_shown(fe));

    fe.press("ClaimBtn");
    EXPECT_TRUE(fe.shown("BonusTick"));
    EXPECT_EQ(local_position(fe, "BonusTick"), Vec3(-430, kTickY, 0));
    fe.press("ClaimBtn");  // a second press while it closes changes nothing
    fe.run_for(kClaimCloseDelay - 0.1);
    EXPECT_TRUE(page_shown(fe));
    EXPECT_EQ(fe.prefs().get_int(keys::kCallTheDailyBonus), 1);
    fe.run_for(0.2);
    EXPECT_FALSE(page_shown(fe));
    EXPECT_TRUE(fe.shown("MenuPanel"));
    EXPECT_EQ(fe.prefs().get_int(keys::kPreviousvalue), 1);
    EXPECT_EQ(fe.prefs().get_int(keys::kCallTheDailyBonus), 0);
    EXPECT_EQ(fe.prefs().get_int(keys::kTotalCoins), 100);
    EXPECT_EQ(fe.errors(), 0u) << fe.error_lines();
}

TEST(DailyBonusTest, DayTableRowsAndDayNumbers) {
    EXPECT_EQ(bonus_day(0), nullptr);
    EXPECT_EQ(bonus_day(-3), nullptr);
    EXPECT_EQ(bonus_day(1)->coins, 100);
    EXPECT_EQ(bonus_day(4)->claim_x, -9);
    EXPECT_EQ(bonus_day(8), bonus_day(7));
    EXPECT_EQ(bonus_day(2'000'000'000)->tick_x, 421);
    EXPECT_EQ(utc_day_number(0), 0);
    EXPECT_EQ(utc_day_number(86399.9), 0);
    EXPECT_EQ(utc_day_number(-1), -1);
    EXPECT_EQ(utc_day_number(static_cast<double>(*parse_utc_date("2027-02-01"))),
              utc_day_number(static_cast<double>(*parse_utc_date("2027-01-31T23:59:59"))) + 1);
}

TEST(DailyBonusTest, StoredValuesAtTheirLimitsNeitherOverflowNorPayTwice) {
    TempDir dir;
    FrontEnd fe(dir.path());
    fe.prefs().set_int(keys::kTotalCoins, 2'147'483'600);
    fe.prefs().set_int(keys::kCurrentDayCount, 2'147'483'647);
    // A streak day of 0 or less on a pending page: the page shows, nothing is paid or moved.
    open_menu_on(fe, "2027-09-09");
    EXPECT_EQ(fe.prefs().get_int(keys::kCurrentDayCount), 2'147'483'647);
    EXPECT_EQ(fe.prefs().get_int(keys::kTotalCoins), 2'147'483'647);
    fe.prefs().set_int(keys::kCurrentDayCount, 0);
    open_menu_on(fe, "2027-09-09");
    EXPECT_TRUE(page_shown(fe));
    EXPECT_EQ(fe.prefs().get_int(keys::kTotalCoins), 2'147'483'647);
}

}  // namespace
}  // namespace mr::game
