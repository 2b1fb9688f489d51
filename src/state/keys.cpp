#include "state/keys.h"

#include <cstdint>

#include "platform/log.h"
#include "platform/scene.h"
#include "platform/store.h"

namespace mr::game {

namespace {
void set_if_missing(KeyValueStore& prefs, std::string_view key, std::int32_t value) {
    if (!prefs.has_key(key)) prefs.set_int(key, value);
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
}  // namespace keys

std::string level_scene(int level_number) {
    return "Level" + std::to_string(level_number);
}

std::optional<int> selected_language(const KeyValueStore& prefs, Log& log) {
    const int n = prefs.get_int(keys::kSelectedLanguage);
    if (n >= language::kEnglish && n <= language::kCount) return n;
    if (n != 0) {
        log.errorf(
            "\"{}\" holds {}, which is no language number (1 to {}); keeping the scene texts",
            keys::kSelectedLanguage, n, language::kCount);
    }
    return std::nullopt;
}

int selected_bus(const KeyValueStore& prefs, Log& log) {
    const int n = prefs.get_int(keys::kSelectedBusNo);
    if (n >= 1 && n <= kBusCount) return n;
    log.errorf("\"{}\" holds {}, which is no bus number (1 to {}); driving bus 1",
               keys::kSelectedBusNo, n, kBusCount);
    return 1;
}

int stored_render_scale(const KeyValueStore& prefs, Log& log) {
    const int v = prefs.get_int(keys::kRenderScale, render_scale::kAutomatic);
    if (v == render_scale::kAutomatic || (v >= render_scale::kSmallest && v <= render_scale::kFull))
        return v;
    log.errorf(
        "\"{}\" holds {}, which is neither 0 (automatic) nor a percentage from {} to {}; "
        "choosing automatically",
        keys::kRenderScale, v, render_scale::kSmallest, render_scale::kFull);
    return render_scale::kAutomatic;
}

bool flag_says_silent(const KeyValueStore& prefs, std::string_view key, Log& log) {
    const int v = prefs.get_int(key);
    if (v == sound_flag::kPlays) return false;
    if (v != sound_flag::kSilent) {
        log.errorf(
            "\"{}\" holds {}, which is neither 0 (plays) nor 1 (silent); taking it as silent", key,
            v);
    }
    return true;
}

std::optional<bool> parse_switch_text(std::string_view text) {
    if (iequals(text, "true")) return true;
    if (iequals(text, "false")) return false;
    return std::nullopt;
}

void write_launch_defaults(KeyValueStore& prefs) {
    // Sound, music and the control type start afresh at every launch.
    prefs.set_int(keys::kMusicOn, sound_flag::kPlays);
    prefs.set_int(keys::kSoundOn, sound_flag::kPlays);
    prefs.set_int(keys::kControltypeSelected, control_type::kButtons);
    write_progress_defaults(prefs);
    write_bus_color_defaults(prefs);
}

void write_progress_defaults(KeyValueStore& prefs) {
    set_if_missing(prefs, keys::kIntroLevelIsDone, 0);
    set_if_missing(prefs, keys::kSelectedBusNo, 1);
    set_if_missing(prefs, keys::kUnlockedLevels, kFirstLevel);
}

void write_bus_color_defaults(KeyValueStore& prefs) {
    // "Bus1Color" stands for all eight: deleting it resets every bus to colour 1.
    if (prefs.has_key(keys::bus_color(1))) return;
    for (int n = 1; n <= kBusCount; ++n) prefs.set_int(keys::bus_color(n), 1);
}

void write_garage_defaults(KeyValueStore& prefs) {
    set_if_missing(prefs, keys::kTotalCoins, 0);
    set_if_missing(prefs, keys::bus(1), 1);
    write_bus_color_defaults(prefs);
}

void write_level_list_defaults(KeyValueStore& prefs) {
    set_if_missing(prefs, keys::kSelectedLevel, kFirstLevel);
    set_if_missing(prefs, keys::kUnlockedLevels, kFirstLevel);
    prefs.set_int(keys::kSelectedLevel, prefs.get_int(keys::kUnlockedLevels));
}

}  // namespace mr::game
