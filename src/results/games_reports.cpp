/*
 * Turns the result of a finished level into named calls on the service object, each with one text
 * argument of the form id or id:value. Progress is sent as a whole percent worked out by
 * percent_of(), and the level milestones go out only when the visit opened a new level, since a
 * replay leaves the cleared count as it was.
 */
#include "results/games_reports.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/game.h"
#include "state/service_calls.h"

namespace mr::game {

namespace {
// Multiplies before dividing, in 64 bits, and drops the fraction: 7 of 30 levels gives 700 / 30 =
// 23, and 19999 of 20000 coins gives 99, so 100 means the goal is really met. `want` must not be
// zero.
std::string percent_of(std::int64_t have, std::int64_t want) {
    return std::to_string(std::clamp<std::int64_t>(have * 100 / want, 0, 100));
}

void report(Game& game, std::string_view operation, std::string arg) {
    call_plugin_manager(game, operation, Value(std::move(arg)));
}
}  // namespace

void report_level_complete(Game& game, bool first_clear, std::int32_t unlocked,
                           std::int32_t total_coins) {
    if (!service_object_exists(game)) return;
    report(game, "UnlockAchievment", std::string(games_ids::kFirstSchoolRun));
    report(game, "IncrementAchievement", std::string(games_ids::kSchoolRuns) + ":1");
    report(game, "PushScoreToLeaderboard",
           std::string(games_ids::kCoinsBoard) + ":" + std::to_string(total_coins));
    report(game, "ReportProgress",
           std::string(games_ids::kCoinCollector) + ":" +
               percent_of(total_coins, games_ids::kCoinCollectorCoins));
    if (!first_clear) return;
    // Level N cleared leaves N + 1 open.
    const std::int64_t cleared = std::max<std::int64_t>(std::int64_t{unlocked} - 1, 0);
    // With 8 levels unlocked, 7 are cleared, and the three reports carry 70, 35 and 23.
    for (const auto& [id, levels] : games_ids::kLevelMilestones)
        report(game, "ReportProgress", std::string(id) + ":" + percent_of(cleared, levels));
}

}  // namespace mr::game
