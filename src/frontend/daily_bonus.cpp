/*
 * Decides at menu start whether a daily bonus is due, pays it and shows its page, keeping all
 * progress in the key-value store. kTotalDays holds the day counting began, kDifferentDate the
 * days since then, kPreviousvalue the count at which the next bonus is due, and kCallTheDailyBonus
 * whether a page awaits its claim. GiveDailyBonus() pays and opens the page; the claim button
 * leads through DailyFunction() to a delayed ClaimBtnAction(), which moves the due day on and
 * clears the flag.
 */
#include "frontend/daily_bonus.h"

#include <cmath>
#include <limits>

#include "platform/component_types.h"
#include "platform/game.h"
#include "state/keys.h"

namespace mr::game {

namespace {

constexpr std::int32_t kMaxInt = std::numeric_limits<std::int32_t>::max();

// a + b for b >= 0, held at the largest value the store takes.
std::int32_t add_capped(std::int32_t a, std::int32_t b) {
    // The test subtracts instead of adding, so it cannot overflow itself as long as b is not
    // negative.
    return a > kMaxInt - b ? kMaxInt : a + b;
}

}  // namespace

const BonusDay* bonus_day(std::int32_t day) {
    // Tested before the cast to an unsigned type, where a negative day would turn huge and pick
    // the last row. Day 9 is held at 7 and gives the 700-coin row.
    if (day <= 0) return nullptr;
    const std::size_t row = std::min<std::size_t>(static_cast<std::size_t>(day), kBonusDays.size());
    return &kBonusDays[row - 1];
}

std::int32_t utc_day_number(double utc_seconds) {
    constexpr double kDay = 86400.0;
    // Rounding down keeps times before 1970 right: -1 second is day -1, where a plain cast would
    // give 0.
    const double days = std::floor(utc_seconds / kDay);
    // Written as a negation so that a NaN also ends here; converting it to an integer would be
    // undefined.
    if (!(days > std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (days > kMaxInt) return kMaxInt;
    return static_cast<std::int32_t>(days);
}

DailyBonusScript::DailyBonusScript() {
    bind("DailyFunction", [this](const Value& v) { DailyFunction(value_text(v)); });
    bind("ClaimBtnAction", [this] { ClaimBtnAction(); });
    bind("GiveDailyBonus", [this] { GiveDailyBonus(); });
}

void DailyBonusScript::load(FieldReader& r) {
    r.ref("DailyBonusObj", DailyBonusObj);
    r.ref("MenuObj", MenuObj);
    r.read("differentDate", differentDate);
    r.read("HowManyDays", HowManyDays);
    r.ref("DayilyBonusText", DayilyBonusText);
    r.ref("TodayClaimBtn", TodayClaimBtn);
    r.ref("RightMarkObj", RightMarkObj);
}

void DailyBonusScript::start() {
    GiveDailyBonus();
}

void DailyBonusScript::GiveDailyBonus() {
    show(RightMarkObj, false);
    KeyValueStore& p = prefs();
    if (p.get_int(keys::kCallTheDailyBonus) == flag::kYes) {
        // The page of an earlier opening was never claimed: its coins are paid, so it shows
        // again as it was. The claim then makes the day after that check due.
        log().infof("Daily bonus: day {} of the streak is still unclaimed; shown again, not paid",
                    p.get_int(keys::kCurrentDayCount));
        show_page(p.get_int(keys::kCurrentDayCount));
        return;
    }
    const std::int32_t today = utc_day_number(game().time().utc_seconds());
    // Both values are 0 until the first claim, which sets kPreviousvalue to 1 and so fixes the
    // starting day from then on.
    if (p.get_int(keys::kDifferentDate) == 0 && p.get_int(keys::kPreviousvalue) == 0)
        p.set_int(keys::kTotalDays, today);
    // Taken in 64 bits because the difference of two 32-bit days can overflow, then clamped to fit
    // the store with room for the 1 added at the claim.
    const std::int64_t difference = static_cast<std::int64_t>(today) - p.get_int(keys::kTotalDays);
    const auto different = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        difference, std::numeric_limits<std::int32_t>::min() + 1, kMaxInt - 1));
    p.set_int(keys::kDifferentDate, different);
    const std::int32_t due = p.get_int(keys::kPreviousvalue);
    // Opening exactly on the due day extends the streak and a later day restarts it at 1. With 2
    // due, a difference of 2 takes streak 2 to 3 and pays 300, a difference of 3 pays 100, and a
    // difference of 1 just shows the menu.
    if (different == due) {
        p.set_int(keys::kCallTheDailyBonus, flag::kYes);
        p.set_int(keys::kCurrentDayCount, add_capped(p.get_int(keys::kCurrentDayCount), 1));
    } else if (different > due) {
        p.set_int(keys::kCurrentDayCount, 1);
        p.set_int(keys::kCallTheDailyBonus, flag::kYes);
    }
    if (p.get_int(keys::kCallTheDailyBonus) != flag::kYes) {
        show(DailyBonusObj, false);
        show(MenuObj, true);
        return;
    }
    const std::int32_t day = p.get_int(keys::kCurrentDayCount);
    if (const BonusDay* row = bonus_day(day)) {
        const std::int32_t coins = p.get_int(keys::kTotalCoins);
        // A negative stored balance counts as 0, so the player gets the full bonus.
        p.set_int(keys::kTotalCoins, add_capped(coins < 0 ? 0 : coins, row->coins));
        log().infof("Daily bonus: day {} of the streak pays {} coins", day, row->coins);
    }
    show_page(day);
}

void DailyBonusScript::show_page(std::int32_t day) {
    show(DailyBonusObj, true);
    show(MenuObj, false);
    const BonusDay* row = bonus_day(day);
    // The page is already open at this point; without a row its text and button keep their scene
    // values.
    if (!row) return;
    if (DayilyBonusText) DayilyBonusText->text = row->amount;
    if (TodayClaimBtn) TodayClaimBtn->transform().set_local_position({row->claim_x, kClaimY, 0});
}

void DailyBonusScript::DailyFunction(const std::string& Button) {
    if (Button != "ClaimBtn") return;
    if (is_invoking("ClaimBtnAction")) return;  // the page is already closing
    if (RightMarkObj) {
        show(RightMarkObj, true);
        if (const BonusDay* row = bonus_day(prefs().get_int(keys::kCurrentDayCount)))
            RightMarkObj->transform().set_local_position({row->tick_x, kTickY, 0});
    }
    invoke("ClaimBtnAction", kClaimCloseDelay);
}

void DailyBonusScript::ClaimBtnAction() {
    show(DailyBonusObj, false);
    show(MenuObj, true);
    KeyValueStore& p = prefs();
    // kDifferentDate still holds the count from the check that opened the page, so a 4 there makes
    // 5 the next due value.
    p.set_int(keys::kPreviousvalue, add_capped(p.get_int(keys::kDifferentDate), 1));
    p.set_int(keys::kCallTheDailyBonus, flag::kNo);
    log().info("Daily bonus claimed");
}

}  // namespace mr::game
