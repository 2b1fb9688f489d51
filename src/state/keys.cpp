/*
 * Builds numbered key and scene names, checks stored integers against their IntKey declarations,
 * and fills in defaults. The integer readers funnel into the read() that takes a name, which tests
 * presence, type and range; read_value() then turns an empty result into a number. Readers leave
 * the store unchanged, and fault memory lives in the caller's FaultMemo.
 */
#include "state/keys.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/log.h"
#include "platform/scene.h"
#include "platform/store.h"

namespace mr::game {

namespace {
// Tests presence only, so a stored value out of range stays for the readers to handle.
void set_if_missing(KeyValueStore& prefs, const IntKey& key) {
    if (!prefs.has_key(key)) prefs.set_int(key, key.first_run);
}
}  // namespace

namespace keys {
std::string bus(int bus_number) {
    return "Bus" + std::to_string(bus_number);
}

std::string bus_color(int bus_number) {
    return bus(bus_number) + "Color";
}

std::string bus_color_bought(int bus_number, int color_number) {
    return bus_color(bus_number) + std::to_string(color_number);
}
std::string games_achievement(std::string_view id) {
    return "GamesAchievement" + std::string(id);
}

std::string games_leaderboard(std::string_view id) {
    return "GamesLeaderboard" + std::string(id);
}

}  // namespace keys

std::string level_scene(int level_number) {
    return "Level" + std::to_string(level_number);
}

// Fits only keys stored under their declared name. kBusColor.name is the pattern "Bus<N>Color", so
// a bus colour needs the overload below with a name from keys::bus_color().
std::optional<std::int32_t> read(const KeyValueStore& prefs, Log& log, const IntKey& key,
                                 FaultMemo* memo) {
    return read(prefs, log, key, key.name, memo);
}

std::optional<std::int32_t> read(const KeyValueStore& prefs, Log& log, const IntKey& key,
                                 std::string_view name, FaultMemo* memo) {
    // Returns without logging or touching the memo. A missing "TotalCoins" gives 0,
    // "UnlockedLevels" gives 1 because 0 is below its range, and "LevelFailCond" gives nullopt.
    if (!prefs.has_key(name)) return key.holds(0) ? std::optional<std::int32_t>(0) : key.fallback;
    // An integer reads the same whatever fallback is offered, so the second call offers one that
    // differs from v: 1 when v is 0, else 0. A changed answer means a text.
    const std::int32_t v = prefs.get_int(name);
    // A key holding a text reads the fallback of get_int, whatever is asked for.
    const bool text = v != prefs.get_int(name, v == 0 ? 1 : 0);
    if (!text && key.holds(v)) {
        // A good value forgets the last fault, so 9, then 3, then 9 under "SelectedBusNo" logs 9
        // twice.
        if (memo) memo->logged.reset();
        return v;
    }
    // A text is remembered as a value no integer key holds.
    const std::int32_t seen = text ? std::numeric_limits<std::int32_t>::min() : v;
    if (!memo || memo->logged != seen) {
        if (text)
            log.errorf("\"{}\" holds the text \"{}\", which is no {}; {}", name,
                       prefs.get_string(name), key.values, key.otherwise);
        else
            log.errorf("\"{}\" holds {}, which is no {}; {}", name, v, key.values, key.otherwise);
        if (memo) memo->logged = seen;
    }
    return key.fallback;
}

// Where a key has no fallback, first_run steps in: "ControltypeSelected" holding 7 is logged and
// gives 1.
std::int32_t read_value(const KeyValueStore& prefs, Log& log, const IntKey& key, FaultMemo* memo) {
    return read(prefs, log, key, memo).value_or(key.first_run);
}

std::optional<int> selected_language(const KeyValueStore& prefs, Log& log) {
    const std::int32_t n = read_value(prefs, log, keys::kSelectedLanguage);
    // A stored 11 arrives as the fallback 0, already logged, and so ends as nullopt.
    if (n >= language::kEnglish && n <= language::kCount) return n;
    return std::nullopt;
}

int selected_bus(const KeyValueStore& prefs, Log& log) {
    return read_value(prefs, log, keys::kSelectedBusNo);
}

int stored_render_scale(const KeyValueStore& prefs, Log& log) {
    // 0 to 100 through the declaration; 1 to 24 are no scale either.
    const int v = read_value(prefs, log, keys::kRenderScale);
    // A stored 150 was logged by read() and arrives as 0, so it returns here; 10 passes the
    // declared range and is logged only below.
    if (v == render_scale::kAutomatic || v >= render_scale::kSmallest) return v;
    log.errorf("\"{}\" holds {}, which is no {}; {}", keys::kRenderScale.name, v,
               keys::kRenderScale.values, keys::kRenderScale.otherwise);
    return render_scale::kAutomatic;
}

bool flag_says_silent(const KeyValueStore& prefs, const IntKey& key, Log& log, FaultMemo* memo) {
    return read_value(prefs, log, key, memo) != sound_flag::kPlays;
}

std::optional<bool> parse_switch_text(std::string_view text) {
    if (iequals(text, "true")) return true;
    if (iequals(text, "false")) return false;
    return std::nullopt;
}

void write_launch_defaults(KeyValueStore& prefs) {
    // Sound, music and the control type start afresh at every launch.
    prefs.set_int(keys::kMusicOn, keys::kMusicOn.first_run);
    prefs.set_int(keys::kSoundOn, keys::kSoundOn.first_run);
    prefs.set_int(keys::kControltypeSelected, keys::kControltypeSelected.first_run);
    write_progress_defaults(prefs);
    write_bus_color_defaults(prefs);
}

void write_progress_defaults(KeyValueStore& prefs) {
    set_if_missing(prefs, keys::kIntroLevelIsDone);
    set_if_missing(prefs, keys::kSelectedBusNo);
    set_if_missing(prefs, keys::kUnlockedLevels);
}

void write_bus_color_defaults(KeyValueStore& prefs) {
    // "Bus1Color" stands for all eight: deleting it resets every bus to colour 1.
    if (prefs.has_key(keys::bus_color(kFirstBus))) return;
    for (int n = kFirstBus; n <= kBusCount; ++n)
        prefs.set_int(keys::bus_color(n), keys::kBusColor.first_run);
}

void write_garage_defaults(KeyValueStore& prefs) {
    set_if_missing(prefs, keys::kTotalCoins);
    // Bus 1 is owned from the start; the others are bought.
    if (!prefs.has_key(keys::bus(kFirstBus))) prefs.set_int(keys::bus(kFirstBus), flag::kYes);
    write_bus_color_defaults(prefs);
}

void write_level_list_defaults(KeyValueStore& prefs, Log& log, int level_buttons) {
    set_if_missing(prefs, keys::kSelectedLevel);
    set_if_missing(prefs, keys::kUnlockedLevels);
    const std::int32_t unlocked = read_value(prefs, log, keys::kUnlockedLevels);
    // With 10 buttons, 4 unlocked selects 4 and 11 selects 10. The inner max matters when
    // level_buttons is 0: std::clamp is undefined if its upper bound is below the lower.
    prefs.set_int(keys::kSelectedLevel,
                  std::clamp(unlocked, kFirstLevel, std::max(kFirstLevel, level_buttons)));
}

}  // namespace mr::game
