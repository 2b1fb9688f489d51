#pragma once
// The plan of the numbered levels (assets/levels/level_plan.json): per level its stops,
// the children waiting at each, the schools and deliveries that win it and its time limit.
// The mission texts of the text table are written from it (scripts/gen_mission_texts.py),
// and the level that plays as a chosen number (the test level) takes its rules from it, so
// a level says what it asks.
//
// File form: {"levels": [{"level": 1, "stops": 1, "children": [1], "schools": 1,
// "deliveries": 1, "time_limit": 150}, ...]}, levels numbered 1, 2, ... in order.

#include <filesystem>
#include <string_view>
#include <vector>

namespace mr {
class Game;
class Log;
}  // namespace mr

namespace mr::game {

/// Where the plan lives under the asset folder.
inline constexpr std::string_view kLevelPlanFile = "levels/level_plan.json";

/// One level of the plan.
struct PlannedLevel {
    int level = 0;
    int stops = 1;
    /// Children waiting at each stop, one entry per stop (1 to 5 each).
    std::vector<int> children;
    int schools = 1;
    int deliveries = 1;
    /// Seconds on the countdown.
    float time_limit = 0;
};

/// The plan: levels 1 to levels.size() in order.
struct LevelPlan {
    std::vector<PlannedLevel> levels;
    /// Level `n`, or null when the plan has none.
    const PlannedLevel* find(int n) const;
};

/// Reads a plan file. A missing or broken file, and each entry that breaks the form (wrong
/// number, counts out of range, a children list that does not match the stops), is logged;
/// the plan keeps the levels before the first faulty one.
LevelPlan read_level_plan(const std::filesystem::path& file, Log& log);

/// The game's plan, read from the asset folder on first use.
const LevelPlan& level_plan(Game& game);

}  // namespace mr::game
