// The objective page and its mission texts: the variant of the player's language, the
// mission of the selected level in that language, the font from the screen width, what
// out-of-range numbers do; the level plan the missions are written from; the background
// stretched over the view.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include <unistd.h>

#include "frontend/screen_language.h"
#include "level/level_plan.h"
#include "level/level_rules.h"
#include "level/objective_page.h"
#include "level_frame_fixture.h"
#include "platform/component_types.h"
#include "platform/text_table.h"

namespace mr::game {
namespace {

using nlohmann::json;
using testing::FrameTest;

// A page with three variants (English, Arabic, Japanese), each a Label with a
// MissionText that reads its language's missions from the game's table.
class Page : public FrameTest {
protected:
    // Both choices must be stored before the boot, since the page reads them as it starts. The
    // scene is built in code, so its texts and sizes are known before any component touches them.
    void open(int language, int level, int size_for_text = 40) {
        game.prefs().set_int(keys::kSelectedLanguage, language);
        game.prefs().set_int(keys::kSelectedLevel, level);
        json variants = json::array(), names = json::array();
        for (const char* l : {"English", "Arabic", "Japanese"}) {
            names.push_back(std::string("Page") + l);
            // Each variant starts hidden, empty and at size 20. A variant that is shown, a text or
            // another size later on can then only come from the components under test.
            variants.push_back({{"name", std::string("Page") + l},
                                {"active", false},
                                {"components",
                                 {{{"type", "Label"}, {"text", ""}, {"font_size", 20}},
                                  {{"type", "MissionText"},
                                   {"ObjectivePage", true},
                                   {"SizeForText", size_for_text},
                                   {"mission_key", "Mission{level}"},
                                   {"language", l}}}}});
        }
        // A braced list whose items are all pairs starting with a string becomes a JSON object,
        // otherwise an array. The extra brace level around a lone component or child keeps it a
        // list of one.
        const json doc = {{"objects",
                           {{{"name", "Canvas"},
                             {"components", {{{"type", "Canvas"}}}},
                             {"children",
                              {{{"name", "Page"},
                                {"components", {{{"type", "ObjectivePage"}, {"LangObj", names}}}},
                                {"children", variants}}}}}}}};
        // The document is captured by copy because the registered loader stays in the game after
        // this function has returned.
        game.scenes().registry().add("PageScene",
                                     [doc](Game& g) { SceneFileLoader(g).load(doc, "page"); });
        boot("PageScene");
    }
    // Searches hidden objects too, so a test can read a variant that is not shown. The name must
    // be one of the three above, as the result is used without a null check.
    Label* label(const char* variant) {
        return game.find_any(std::string("Page") + variant)->get_component<Label>();
    }
    // Languages count from 1 but the table's columns from 0, so language 1 reads column 0. The
    // language must be at least 1, because 0 would wrap to a huge column number. The key has the
    // same form as the page's "Mission{level}", for example "Mission3".
    std::string mission(int level, int language) {
        return text_table(game).text("Mission" + std::to_string(level),
                                     static_cast<std::size_t>(language - 1));
    }
};

TEST_F(Page, ShowsTheMissionOfTheSelectedLevelInThePlayersLanguage) {
    open(language::kJapanese, 3);
    EXPECT_TRUE(shown("PageJapanese"));
    EXPECT_FALSE(shown("PageEnglish") || shown("PageArabic"));
    EXPECT_EQ(label("Japanese")->text, mission(3, language::kJapanese));
    // The default size_for_text of 40 on a screen 1280 wide gives 32, which differs from the 20
    // the label was built with.
    EXPECT_EQ(label("Japanese")->font_size, 1280 / 40);
}

// One bad pair of numbers and a piece of the message it must leave in the log.
struct OutOfRange {
    int language;
    int level;
    const char* log;
};

// The test library finds this by argument lookup, so it has to stay in the namespace of
// OutOfRange. Without it a failing case would be printed as raw bytes.
void PrintTo(const OutOfRange& c, std::ostream* os) {
    *os << "language " << c.language << ", level " << c.level;
}

// Page already brings in the test base class. WithParamInterface adds only the parameter, where
// TestWithParam would add a second test base.
class PageOutOfRange : public Page, public ::testing::WithParamInterface<OutOfRange> {};

TEST_P(PageOutOfRange, ShowsNothingNewAndIsLogged) {
    const OutOfRange& c = GetParam();
    open(c.language, c.level);
    EXPECT_TRUE(logged(c.log));
    // A bad level still leaves a valid language, so the English variant appears with its text
    // untouched. A bad language leaves no variant to show at all.
    if (c.language == language::kEnglish) {
        EXPECT_TRUE(shown("PageEnglish"));
        EXPECT_EQ(label("English")->text, "");
        EXPECT_EQ(label("English")->font_size, 32) << "the size still follows the screen";
    } else {
        EXPECT_FALSE(shown("PageEnglish") || shown("PageArabic") || shown("PageJapanese"));
    }
}

// Language 10 is a language, but this page has only three variants.
INSTANTIATE_TEST_SUITE_P(Numbers, PageOutOfRange,
                         ::testing::Values(OutOfRange{-1, 1, "no variant"},
                                           OutOfRange{0, 1, "no variant"},
                                           OutOfRange{10, 1, "no variant"},
                                           OutOfRange{language::kEnglish, 0, "its text stays"},
                                           OutOfRange{language::kEnglish, -1, "its text stays"},
                                           OutOfRange{language::kEnglish, 31, "its text stays"}));

// The size and the text are independent: with no usable divisor the label stays at 20, yet the
// mission is still written.
TEST_F(Page, ASizeForTextOfZeroKeepsTheFontSize) {
    open(language::kEnglish, 2, 0);
    EXPECT_EQ(label("English")->font_size, 20);
    EXPECT_EQ(label("English")->text, mission(2, language::kEnglish));
    EXPECT_TRUE(logged("SizeForText is 0"));
}

// The division drops the remainder: 1000 / 30 is 33.3 and gives 33. Zero and negative divisors
// give no size instead of a number.
TEST(MissionTextSize, TheFontIsTheScreenWidthDividedBySizeForText) {
    EXPECT_EQ(MissionText::font_size_for(1920, 40), 48);
    EXPECT_EQ(MissionText::font_size_for(1280, 40), 32);
    EXPECT_EQ(MissionText::font_size_for(1000, 30), 33);
    EXPECT_EQ(MissionText::font_size_for(1280, 0), std::nullopt);
    EXPECT_EQ(MissionText::font_size_for(1280, -5), std::nullopt);
}

// The middle 5 is half the view's height, so the view is 10 high and, at 2000 by 1000, 20 wide. A
// 10 by 5 picture then needs 20 / 10 = 2 and 10 / 5 = 2, while z stays 1.
TEST(SpriteSizeScale, APictureFillsTheViewWhateverTheScreensShape) {
    const Vec3 s = SpriteSize::fill_scale({10, 5}, 5, {2000, 1000});
    EXPECT_FLOAT_EQ(s.x, 2);
    EXPECT_FLOAT_EQ(s.y, 2);
    EXPECT_FLOAT_EQ(s.z, 1);
}

// The plan the level generator and the mission texts follow.
TEST(LevelPlanFile, ThirtyLevelsGrowingAsTheGameAsksWithMissionsThatSayTheirNumbers) {
    // No scene is booted: registering the game is enough to read the plan and the texts.
    Game game(FrameTest::config());
    register_game(game);
    const LevelPlan& plan = level_plan(game);
    ASSERT_EQ(plan.levels.size(), 30u);
    int previous_children = 0;
    for (const PlannedLevel& l : plan.levels) {
        SCOPED_TRACE(l.level);
        // Levels 1 to 15 need one delivery and 16 onwards two, except 25 and 30 with three. The
        // need therefore falls back to two at level 26.
        const int needed = (l.level == 25 || l.level == 30) ? 3 : l.level >= 16 ? 2 : 1;
        EXPECT_EQ(l.deliveries, needed);
        EXPECT_GE(l.schools, l.deliveries);
        ASSERT_EQ(static_cast<int>(l.children.size()), l.stops);
        int children = 0;
        for (int c : l.children) {
            EXPECT_GE(c, 1);
            EXPECT_LE(c, 5);
            children += c;
        }
        // Equal totals pass, so a level may repeat the previous number of children but not go
        // below it.
        EXPECT_GE(children, previous_children) << "fewer children than the level before";
        previous_children = children;
        EXPECT_GT(l.time_limit, 0);
        // The English mission names the counts it asks for.
        const std::string text = text_table(game).text("Mission" + std::to_string(l.level), 0);
        // Only plural counts are looked for, since the phrase searched is the number followed by
        // "stops".
        if (l.stops > 1) {
            EXPECT_NE(text.find(std::to_string(l.stops) + " stops"), std::string::npos) << text;
        }
        if (l.schools > 1) {
            EXPECT_NE(text.find(std::to_string(l.schools) + " schools"), std::string::npos) << text;
        }
        for (std::size_t language = 0; language < 10; ++language)
            EXPECT_FALSE(
                text_table(game).text("Mission" + std::to_string(l.level), language).empty());
    }
}

TEST(LevelPlanFile, AFaultyEntryEndsThePlanBeforeItAndIsLogged) {
    // The documents are held as plain pointers into the docs array below, which must outlive the
    // cases.
    struct Case {
        const char* doc;
        std::size_t kept;
        const char* log;
    };
    const char* good1 =
        R"({"level": 1, "stops": 1, "children": [1], "schools": 1, "deliveries": 1, "time_limit": 90})";
    const std::string two_stops =
        R"({"level": 2, "stops": 2, "children": [1], "schools": 1, "deliveries": 1, "time_limit": 90})";
    const std::string six =
        R"({"level": 2, "stops": 1, "children": [6], "schools": 1, "deliveries": 1, "time_limit": 90})";
    // A sound entry in the wrong place: as the second in the list it has to be level 2.
    const std::string skip =
        R"({"level": 3, "stops": 1, "children": [1], "schools": 1, "deliveries": 1, "time_limit": 90})";
    const std::string no_time =
        R"({"level": 2, "stops": 1, "children": [1], "schools": 1, "deliveries": 1, "time_limit": 0})";
    const std::string docs[] = {std::string(R"({"levels": [)") + good1 + "]}",
                                std::string(R"({"levels": [)") + good1 + "," + two_stops + "]}",
                                std::string(R"({"levels": [)") + good1 + "," + six + "]}",
                                std::string(R"({"levels": [)") + good1 + "," + skip + "]}",
                                std::string(R"({"levels": [)") + good1 + "," + no_time + "]}",
                                "{\"levels\": 3}",
                                "not json"};
    const Case cases[] = {{docs[0].c_str(), 1, ""},
                          {docs[1].c_str(), 1, "one count per stop"},
                          {docs[2].c_str(), 1, "1 to 5 children"},
                          {docs[3].c_str(), 1, "should be level 2"},
                          {docs[4].c_str(), 1, "positive \"time_limit\""},
                          {docs[5].c_str(), 0, "no \"levels\" list"},
                          {docs[6].c_str(), 0, "is no plan"}};
    // The process number in the name keeps test runs at the same time from overwriting each
    // other's file.
    const auto file = std::filesystem::temp_directory_path() /
                      ("mr-plan-" + std::to_string(::getpid()) + ".json");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doc);
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // it is read. Opening it again also empties the previous case's document.
        std::ofstream(file) << c.doc;
        // A fresh log for each case, so a message from an earlier one cannot satisfy the check.
        Log log(false);
        const LevelPlan plan = read_level_plan(file, log);
        EXPECT_EQ(plan.levels.size(), c.kept);
        if (*c.log) {
            EXPECT_TRUE(log.contains(c.log)) << c.log;
        }
    }
    // With the file gone, the same path now serves as the case of a missing plan.
    std::filesystem::remove(file);
    Log log(false);
    EXPECT_TRUE(read_level_plan(file, log).levels.empty());
    EXPECT_TRUE(log.contains("cannot be read"));
}

// The test level plays as the chosen level: its rules come from the plan.
TEST(LevelRulesFromThePlan, TheTestLevelTakesTheChosenLevelsRules) {
    struct Case {
        int selected;
        int level;
        float time_limit;
        int deliveries;
    };
    // Selections 0 and 31 lie outside the thirty levels and get level 0 with 150 seconds and one
    // delivery. Level 1 has the same time and deliveries, so only the level number and the log
    // tell them apart.
    for (const Case c : {Case{1, 1, 150, 1}, Case{25, 25, 249, 3}, Case{17, 17, 177, 2},
                         Case{0, 0, 150, 1}, Case{31, 0, 150, 1}}) {
        SCOPED_TRACE(c.selected);
        Game g(FrameTest::config());
        register_game(g);
        g.prefs().set_int(keys::kSelectedLevel, c.selected);
        ASSERT_TRUE(g.boot("TestLevel"));
        g.frame(FrameTest::kFrame);
        const LevelRules* rules = LevelRules::find(g);
        ASSERT_NE(rules, nullptr);
        EXPECT_EQ(rules->level, c.level);
        EXPECT_FLOAT_EQ(rules->time_limit, c.time_limit);
        EXPECT_EQ(rules->deliveries, c.deliveries);
        // Checked both ways: the message must appear for the two outside selections and stay away
        // for the other three.
        EXPECT_EQ(g.log().contains("the level plan does not have"), c.level == 0);
    }
}

}  // namespace
}  // namespace mr::game
