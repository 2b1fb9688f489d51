#pragma once
// What a finished level tells the games service, by name through the service object
// (nothing without it, and nothing while the service cannot be reached):
//
//   every level complete  UnlockAchievment "FirstSchoolRun",
//                         IncrementAchievement "SchoolRuns25:1",
//                         PushScoreToLeaderboard "TotalCoinsBoard:<coins>"
//                         ReportProgress "CoinCollector:<percent of 20000 coins>"
//   a first clear         ReportProgress "Level10Cleared:<percent>" (and 20, 30): the
//                         levels cleared so far against 10, 20 and 30

#include <cstdint>
#include <string_view>

namespace mr {
class Game;
}

namespace mr::game {

/// The achievement and leaderboard ids the result screens report (the games service's).
namespace games_ids {
inline constexpr std::string_view kFirstSchoolRun = "FirstSchoolRun";
inline constexpr std::string_view kSchoolRuns = "SchoolRuns25";
inline constexpr std::string_view kCoinCollector = "CoinCollector";
inline constexpr std::int32_t kCoinCollectorCoins = 20000;
inline constexpr std::string_view kCoinsBoard = "TotalCoinsBoard";
/// "Level10Cleared" ... with the number of levels each asks for.
inline constexpr std::pair<std::string_view, std::int32_t> kLevelMilestones[] = {
    {"Level10Cleared", 10}, {"Level20Cleared", 20}, {"Level30Cleared", 30}};
}  // namespace games_ids

/// Reports a level complete: `first_clear` with `unlocked` levels now open, and the coin
/// balance after the reward.
void report_level_complete(Game& game, bool first_clear, std::int32_t unlocked,
                           std::int32_t total_coins);

}  // namespace mr::game
