// Persistent keys: key builders, readers with their fallbacks, and the default writers
// (what each writes, and that it leaves present keys alone unless it always writes).

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/store.h"
#include "state/keys.h"

namespace mr::game {
namespace {

// Used for trace messages. Text gets quotes, so a stored "3" cannot be mistaken for the number 3.
std::string shown(const StoreValue& v) {
    if (const auto* i = std::get_if<std::int32_t>(&v)) return std::to_string(*i);
    return "\"" + std::get<std::string>(v) + "\"";
}

// A colour key with a trailing number is a different key from the one without: bus_color(3) gives
// Bus3Color, bus_color_bought(3, 5) gives Bus3Color5. Numbers are not padded, as Level1 and
// Level12 show.
TEST(KeysTest, BuiltKeysAndSceneNames) {
    EXPECT_EQ(keys::bus(1), "Bus1");
    EXPECT_EQ(keys::bus(8), "Bus8");
    EXPECT_EQ(keys::bus_color(3), "Bus3Color");
    EXPECT_EQ(keys::bus_color_bought(3, 5), "Bus3Color5");
    EXPECT_EQ(keys::bus_color_bought(8, 2), "Bus8Color2");
    EXPECT_EQ(level_scene(1), "Level1");
    EXPECT_EQ(level_scene(12), "Level12");
}

// 0 gives no language and no log line, 1 to 10 give themselves, and a number outside, such as 11
// or -1, gives no language but is logged.
TEST(KeysTest, SelectedLanguageOnlyNamesLanguagesOneToTen) {
    struct Case {
        int stored;
        std::optional<int> expected;
        bool logged;
    };
    const std::vector<Case> cases{
        {0, std::nullopt, false},
        {1, 1, false},
        {3, 3, false},
        {10, 10, false},
        {11, std::nullopt, true},
        {-1, std::nullopt, true},
        {1000, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // A new store and log for each case, so that no key or line from an earlier case can
        // satisfy this one.
        auto prefs = make_memory_store();
        Log log(false);
        prefs->set_int(keys::kSelectedLanguage, c.stored);
        EXPECT_EQ(selected_language(*prefs, log), c.expected);
        EXPECT_EQ(log.contains("no language number"), c.logged);
    }
}

// 25 and 100 are the ends of the accepted range; 24 and 101 lie just outside and fall back to
// automatic with a log line. 0 and a missing key are automatic too, but no fault.
TEST(KeysTest, RenderScaleIsAutomaticOrAPercentage) {
    struct Case {
        std::optional<int> stored;  // nullopt: missing
        int expected;
        bool logged;
    };
    const std::vector<Case> cases{
        {std::nullopt, render_scale::kAutomatic, false},
        {0, render_scale::kAutomatic, false},
        {25, 25, false},
        {75, 75, false},
        {100, 100, false},
        {24, render_scale::kAutomatic, true},
        {101, render_scale::kAutomatic, true},
        {-50, render_scale::kAutomatic, true},
    };
    for (const Case& c : cases) {
        // -1000 marks a missing key in the trace only, as 0 would look like a stored value.
        SCOPED_TRACE(c.stored.value_or(-1000));
        auto prefs = make_memory_store();
        Log log(false);
        if (c.stored) prefs->set_int(keys::kRenderScale, *c.stored);
        EXPECT_EQ(stored_render_scale(*prefs, log), c.expected);
        EXPECT_EQ(log.contains("\"RenderScale\" holds"), c.logged);
    }
}

// What a stored value reads as through its declaration, and whether it is logged as a
// fault (the stored value itself is never changed).
TEST(KeysTest, ReadGivesValuesWithAMeaningElseTheDeclaredFallback) {
    struct Case {
        const IntKey& key;
        std::optional<StoreValue> stored;  ///< nullopt: missing
        std::optional<std::int32_t> expected;
        const char* logged;  ///< part of the error line, or nullptr for none
    };
    // A missing key is not logged: SelectedBusNo then gives its fallback 1, ControltypeSelected
    // gives nothing. A stored value without a meaning ends the same way but is logged: bus 0 or
    // the text "three" gives 1, DriveMode 7 gives nothing. MusicOn at 2147483647 is logged yet
    // still read as silent, while UnlockedLevels accepts that same number.
    const std::vector<Case> cases{
        {keys::kDriveMode, std::int32_t{1}, drive_mode::kDrive, nullptr},
        {keys::kDriveMode, std::int32_t{0}, drive_mode::kReverse, nullptr},
        {keys::kDriveMode, std::nullopt, drive_mode::kReverse, nullptr},  // missing reads 0
        {keys::kDriveMode, std::int32_t{7}, std::nullopt, "\"DriveMode\" holds 7"},
        {keys::kSelectedBusNo, std::nullopt, 1, nullptr},  // never written: no fault
        {keys::kSelectedBusNo, std::int32_t{0}, 1, "which is no bus number (1 to 8)"},
        {keys::kSelectedBusNo, std::string("three"), 1, "holds the text \"three\""},
        {keys::kControltypeSelected, std::int32_t{2}, control_type::kSteeringWheel, nullptr},
        {keys::kControltypeSelected, std::nullopt, std::nullopt, nullptr},
        {keys::kControltypeSelected, std::int32_t{-5}, std::nullopt, "holds -5"},
        {keys::kMusicOn, std::int32_t{2147483647}, sound_flag::kSilent, "taking it as silent"},
        {keys::kUnlockedLevels, std::int32_t{2147483647}, 2147483647, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.key.name << " stored " << (c.stored ? shown(*c.stored) : "nothing"));
        auto prefs = make_memory_store();
        Log log(false);
        if (c.stored) {
            if (const auto* i = std::get_if<std::int32_t>(&*c.stored))
                prefs->set_int(c.key, *i);
            else
                prefs->set_string(c.key, std::get<std::string>(*c.stored));
        }
        EXPECT_EQ(read(*prefs, log, c.key), c.expected);
        if (c.logged) {
            // This check can fail on an empty log, so the message tests for that before indexing.
            EXPECT_TRUE(log.contains(c.logged)) << (log.lines().empty() ? "" : log.lines()[0].text);
            EXPECT_EQ(log.lines().size(), 1u);
        } else {
            // Indexing needs no such test here: the message is evaluated only when the check
            // fails, and then there is at least one line.
            EXPECT_TRUE(log.lines().empty()) << log.lines()[0].text;
        }
        // Reading must not create a missing key, for instance by storing the fallback.
        EXPECT_EQ(prefs->has_key(c.key), c.stored.has_value());
    }
}

TEST(KeysTest, AReaderOfEveryFrameLogsAFaultOncePerValue) {
    auto prefs = make_memory_store();
    Log log(false);
    // Remembers the fault last reported, so 60 reads of 5 log one line and 60 of 6 a second. The
    // single good read further down clears it; without that read the next 6 would pass for the
    // same fault and the count would stay at 2.
    FaultMemo memo;
    auto read_frames = [&](int frames) {
        for (int i = 0; i < frames; ++i) (void)read(*prefs, log, keys::kDriveMode, &memo);
    };
    prefs->set_int(keys::kDriveMode, 5);
    read_frames(60);
    EXPECT_EQ(log.lines().size(), 1u);
    prefs->set_int(keys::kDriveMode, 6);  // another bad value is news
    read_frames(60);
    EXPECT_EQ(log.lines().size(), 2u);
    prefs->set_int(keys::kDriveMode, 1);
    read_frames(1);
    prefs->set_int(keys::kDriveMode, 6);  // bad again after a good value: logged again
    read_frames(60);
    EXPECT_EQ(log.lines().size(), 3u);
}

// A declaration copied from its neighbour and not fully edited is the fault looked for.
TEST(KeysTest, EveryKeyIsDeclaredOnceWithValuesItCanHold) {
    // One set serves both lists, so a name used by an integer key and again by a text key is
    // caught too.
    std::set<std::string_view> names;
    for (const IntKey* k : keys::kAllIntKeys) {
        SCOPED_TRACE(k->name);
        EXPECT_TRUE(names.insert(k->name).second) << "declared twice";
        EXPECT_LE(k->lo, k->hi);
        // A fallback is optional, but a declared one must be a value the key itself accepts, or a
        // read could hand out what it refuses when stored.
        if (k->fallback) {
            EXPECT_TRUE(k->holds(*k->fallback));
        }
        EXPECT_FALSE(k->values.empty());
        EXPECT_FALSE(k->otherwise.empty());
        EXPECT_FALSE(k->written_by.empty());
    }
    for (const TextKey* k : keys::kAllTextKeys) {
        SCOPED_TRACE(k->name);
        EXPECT_TRUE(names.insert(k->name).second) << "declared twice";
        EXPECT_FALSE(k->written_by.empty());
    }
}

// The flags are inverted: 0 or a missing key means that sound plays, 1 means silent. Another
// number, such as 7, also counts as silent but is logged.
TEST(KeysTest, InvertedSoundFlags) {
    auto prefs = make_memory_store();
    Log log(false);
    EXPECT_FALSE(flag_says_silent(*prefs, keys::kMusicOn, log)) << "missing reads as 0: plays";
    prefs->set_int(keys::kMusicOn, 0);
    EXPECT_FALSE(flag_says_silent(*prefs, keys::kMusicOn, log));
    prefs->set_int(keys::kMusicOn, 1);
    EXPECT_TRUE(flag_says_silent(*prefs, keys::kMusicOn, log));
    EXPECT_TRUE(log.lines().empty());
    prefs->set_int(keys::kSoundOn, 7);
    EXPECT_TRUE(flag_says_silent(*prefs, keys::kSoundOn, log));
    EXPECT_TRUE(log.contains("\"SoundOn\" holds 7"));
}

// Only letter case is forgiven. "True " with its trailing space and "1" give no value instead of
// false, so a caller can tell an unreadable switch from one that is off.
TEST(KeysTest, SwitchTextsInAnyLetterCase) {
    for (const char* t : {"True", "true", "TRUE"}) EXPECT_EQ(parse_switch_text(t), true) << t;
    for (const char* t : {"False", "false", "fAlSe"}) EXPECT_EQ(parse_switch_text(t), false) << t;
    for (const char* t : {"", "1", "yes", "True "})
        EXPECT_EQ(parse_switch_text(t), std::nullopt) << t;
}

// --- default writers -----------------------------------------------------------------

using Ints = std::map<std::string, int>;

// Every bus colour key at `value`, on top of `base`.
Ints with_colors(Ints base, int value = 1) {
    // base is a copy, so a shared table such as launch_always stays unchanged. A colour already in
    // base is overwritten.
    for (int n = 1; n <= kBusCount; ++n) base[keys::bus_color(n)] = value;
    return base;
}

struct WriterCase {
    const char* name;
    std::function<void(KeyValueStore&)> writer;
    Ints before;
    Ints written;  ///< every write the writer makes, with its value
};

TEST(KeysTest, DefaultWritersWriteOnlyWhatIsMissing) {
    const auto level_list_of_30 = [](KeyValueStore& prefs) {
        Log log(false);
        write_level_list_defaults(prefs, log, 30);
    };
    // Written on each launch even when present: after played, MusicOn goes from 1 back to 0 and
    // ControltypeSelected from 2 to 1.
    const Ints launch_always{{"MusicOn", 0}, {"SoundOn", 0}, {"ControltypeSelected", 1}};
    const Ints played{{"MusicOn", 1},          {"SoundOn", 1},       {"ControltypeSelected", 2},
                      {"IntroLevelIsDone", 1}, {"SelectedBusNo", 4}, {"UnlockedLevels", 7},
                      {"Bus1Color", 3},        {"TotalCoins", 900},  {"Bus1", 1},
                      {"SelectedLevel", 2}};
    // Presence counts, not the value, so a stored 0 stays in the progress case. Bus1Color alone
    // decides for all colours: with it missing, Bus5Color goes from 4 to 1. The level list sets
    // SelectedLevel to UnlockedLevels held between 1 and 30, so 7 gives 7, 31 gives 30 and 0 gives
    // 1. Storing 30 over 30 still counts as a write.
    const std::vector<WriterCase> cases{
        {"launch, first run",
         write_launch_defaults,
         {},
         with_colors({{"MusicOn", 0},
                      {"SoundOn", 0},
                      {"ControltypeSelected", 1},
                      {"IntroLevelIsDone", 0},
                      {"SelectedBusNo", 1},
                      {"UnlockedLevels", 1}})},
        {"launch, later run: only the forced values", write_launch_defaults, played, launch_always},
        {"launch, Bus1Color deleted: every colour back to 1",
         write_launch_defaults,
         {{"IntroLevelIsDone", 1}, {"SelectedBusNo", 2}, {"UnlockedLevels", 3}, {"Bus5Color", 4}},
         with_colors(launch_always)},
        {"progress, first run",
         write_progress_defaults,
         {},
         {{"IntroLevelIsDone", 0}, {"SelectedBusNo", 1}, {"UnlockedLevels", 1}}},
        {"progress, later run", write_progress_defaults, played, {}},
        {"progress, a value of 0 is present",
         write_progress_defaults,
         {{"IntroLevelIsDone", 0}, {"SelectedBusNo", 0}, {"UnlockedLevels", 0}},
         {}},
        {"garage, first visit",
         write_garage_defaults,
         {},
         with_colors({{"TotalCoins", 0}, {"Bus1", 1}})},
        {"garage, later visit", write_garage_defaults, played, {}},
        {"level list, first visit",
         level_list_of_30,
         {},
         {{"SelectedLevel", 1}, {"UnlockedLevels", 1}}},
        {"level list: the selected level is always the highest unlocked",
         level_list_of_30,
         played,
         {{"SelectedLevel", 7}}},
        {"level list: past the last level the last button is preselected, the key stays",
         level_list_of_30,
         {{"SelectedLevel", 30}, {"UnlockedLevels", 31}},
         {{"SelectedLevel", 30}}},
        {"level list: no level unlocked counts as level 1",
         level_list_of_30,
         {{"SelectedLevel", 4}, {"UnlockedLevels", 0}},
         {{"SelectedLevel", 1}}},
    };
    for (const WriterCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto prefs = make_memory_store();
        // Stored before the subscription starts, so these are not taken for writes of the writer.
        for (const auto& [k, v] : c.before) prefs->set_int(k, v);
        Ints writes;
        const Subscription listening = prefs->subscribe([&](const StoreChange& ch) {
            // A deletion arrives without a value. A failure here leaves only this callback, before
            // the next line can read the empty optional.
            ASSERT_TRUE(ch.value.has_value()) << "deleted " << ch.key;
            writes[ch.key] = std::get<std::int32_t>(*ch.value);
        });
        c.writer(*prefs);
        // Whole maps are compared, so an extra write fails as well as a missing one.
        EXPECT_EQ(writes, c.written);
    }
}

}  // namespace
}  // namespace mr::game
