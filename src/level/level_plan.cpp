/*
 * Loads the level plan from JSON and hands out its levels by number. read_level_plan checks the
 * entries in file order through read_entry and stops at the first bad one, so level n sits at
 * index n - 1, which LevelPlan::find relies on. level_plan runs that load once per game and keeps
 * the result in a shared holder.
 */
#include "level/level_plan.h"

#include <fstream>
#include <string>

#include "platform/game.h"
#include "platform/json_file.h"
#include "platform/log.h"

namespace mr::game {

namespace {

constexpr int kMaxChildrenPerStop = 5;

struct PlanHolder {
    LevelPlan plan;
    bool loaded = false;
};

// Writes `out` only for an integer from lo to hi, both included. The value is read as 64 bits, so
// 4294967297 fails the range test instead of turning into 1 in the cast.
bool whole_number(const nlohmann::json& e, const char* key, int lo, int hi, int& out) {
    const auto it = e.find(key);
    if (it == e.end() || !it->is_number_integer()) return false;
    const auto v = it->get<std::int64_t>();
    if (v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

// One entry of the list; nullopt-like false with `why` filled when it breaks the form.
bool read_entry(const nlohmann::json& e, int expected, PlannedLevel& out, std::string& why) {
    if (!e.is_object()) {
        why = "is not an object";
        return false;
    }
    // Equal bounds make this an equality test: the third entry passes only with "level": 3.
    if (!whole_number(e, "level", expected, expected, out.level)) {
        why = "should be level " + std::to_string(expected);
        return false;
    }
    if (!whole_number(e, "stops", 1, 20, out.stops)) {
        why = "needs \"stops\" from 1 to 20";
        return false;
    }
    // Depends on `stops` having been read and checked above: 3 stops need exactly 3 counts.
    const auto children = e.find("children");
    if (children == e.end() || !children->is_array() ||
        children->size() != static_cast<std::size_t>(out.stops)) {
        why = "needs \"children\": one count per stop";
        return false;
    }
    for (const auto& c : *children) {
        if (!c.is_number_integer() || c.get<std::int64_t>() < 1 ||
            c.get<std::int64_t>() > kMaxChildrenPerStop) {
            why = "has a stop with other than 1 to 5 children";
            return false;
        }
        // Counts are stored as they are checked, so a later failure leaves `out` half filled; the
        // caller drops it.
        out.children.push_back(c.get<int>());
    }
    if (!whole_number(e, "schools", 1, 20, out.schools) ||
        !whole_number(e, "deliveries", 1, 20, out.deliveries)) {
        why = "needs \"schools\" and \"deliveries\" from 1 to 20";
        return false;
    }
    const auto limit = e.find("time_limit");
    if (limit == e.end() || !limit->is_number() || !(limit->get<double>() > 0) ||
        limit->get<double>() > 1e6) {
        why = "needs a positive \"time_limit\"";
        return false;
    }
    out.time_limit = limit->get<float>();
    return true;
}

}  // namespace

// With 10 levels, 1 gives the first and 10 the last, while 0 and 11 give null. The pointer leads
// into `levels`, so it holds only while that vector is unchanged.
const PlannedLevel* LevelPlan::find(int n) const {
    if (n < 1 || n > static_cast<int>(levels.size())) return nullptr;
    return &levels[static_cast<std::size_t>(n - 1)];
}

LevelPlan read_level_plan(const std::filesystem::path& file, Log& log) {
    LevelPlan plan;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        log.errorf("Level plan {} cannot be read; levels take their scene's rules", file.string());
        return plan;
    }
    std::string error;
    const auto doc = parse_json(in, error);
    if (!doc || !doc->is_object() || !doc->contains("levels") || !(*doc)["levels"].is_array()) {
        log.errorf("Level plan {} is no plan ({}); levels take their scene's rules", file.string(),
                   doc ? "no \"levels\" list" : error);
        return plan;
    }
    int expected = 1;
    for (const auto& e : (*doc)["levels"]) {
        PlannedLevel level;
        std::string why;
        if (!read_entry(e, expected, level, why)) {
            log.errorf("Level plan {}: entry {} {}; the plan ends before it", file.string(),
                       expected, why);
            // Skipping just this entry would break the numbering: without level 3, level 4 would
            // sit at index 2 and find(3) would return it.
            break;
        }
        plan.levels.push_back(std::move(level));
        ++expected;
    }
    return plan;
}

const LevelPlan& level_plan(Game& game) {
    auto& holder = game.shared<PlanHolder>();
    if (!holder.loaded) {
        holder.plan = read_level_plan(game.asset_dir() / kLevelPlanFile, game.log());
        // Set even when the read failed, so a missing file is logged once and the empty plan
        // stays.
        holder.loaded = true;
    }
    return holder.plan;
}

}  // namespace mr::game
