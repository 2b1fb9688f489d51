#pragma once
// The daily bonus (component `DailyBonusScript` in the menu scene): when the menu opens on
// a day a bonus is due, the bonus page covers the menu with the day of the player's streak
// marked and the day's coins are paid at once; the claim button puts a tick on the day and
// the page closes 1.8 s later.
//
// Days are whole days since 1970-01-01 UTC on the game's calendar clock, so the streak runs
// on across the end of a month and of a year. A page left unclaimed (the game closed on
// it) shows again at the next opening, unpaid and with the same day; the day after its claim
// is due as usual.

#include <array>
#include <cstdint>
#include <string>

#include "platform/component.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace mr {
class FieldReader;
}

namespace mr::game {

/// One row of the bonus table: a streak day's coins, amount label and the x of its square
/// (claim button at (x, -14), tick at (x, 99) on the page).
struct BonusDay {
    std::int32_t coins;
    const char* amount;
    float claim_x;
    float tick_x;
};

/// Streak days 1 to 7; day 8 and later use the last row.
inline constexpr std::array<BonusDay, 7> kBonusDays{{
    {100, "100", -421, -430},
    {200, "200", -285, -292},
    {300, "300", -145, -149},
    {400, "400", -9, -7},
    {500, "500", 131, 129},
    {600, "600", 277, 272},
    {700, "700", 421, 421},
}};
/// Heights of the claim button and the tick on the page.
inline constexpr float kClaimY = -14, kTickY = 99;
/// Seconds from the claim to the page closing.
inline constexpr double kClaimCloseDelay = 1.8;

/// The row of streak day `day` (above 7: the last row); null for 0 or less.
const BonusDay* bonus_day(std::int32_t day);

/// Whole days since 1970-01-01 UTC at `utc_seconds` (days before it are negative).
std::int32_t utc_day_number(double utc_seconds);

/// The bonus page of the menu.
class DailyBonusScript final : public Component {
public:
    /// The bonus page and the menu panel it covers.
    Ref<GameObject> DailyBonusObj, MenuObj;
    /// The day's amount.
    Ref<Label> DayilyBonusText;
    /// The claim button, moved onto the day's square.
    Ref<GameObject> TodayClaimBtn;
    /// The tick shown on the day's square after the claim.
    Ref<GameObject> RightMarkObj;
    /// Kept from the page's data; not used.
    std::int32_t differentDate = 0, HowManyDays = 0;

    /// Binds `DailyFunction` (the page's buttons) and `ClaimBtnAction` (delayed).
    DailyBonusScript();
    /// Reads the scene fields.
    void load(FieldReader& r);
    /// Decides whether a bonus is due: `GiveDailyBonus()`.
    void start() override;

    /// Works out the day, pays a due bonus and shows the page, or shows the menu.
    void GiveDailyBonus();
    /// The page's buttons by name; only "ClaimBtn" does something.
    void DailyFunction(const std::string& Button);
    /// Closes the page and records the claim (1.8 s after the claim button).
    void ClaimBtnAction();

private:
    void show_page(std::int32_t day);
};

}  // namespace mr::game
