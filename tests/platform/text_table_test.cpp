// The text table: its tab-separated form, what a damaged file keeps, inserted values, and
// the label fields that name a key.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/component_types.h"
#include "platform/game.h"
#include "platform/label_text.h"
#include "platform/log.h"
#include "platform/text_table.h"
#include "platform/ui.h"

namespace mr {
namespace {

// The header's first cell is skipped, and the names after it are trimmed and upper-cased, so "
// german " is stored as "GERMAN". Lookup by name cleans its argument in the same way, which is why
// "German" and " ENGLISH" both match. With two languages, a line holds a key, two texts and then
// an optional note.
TEST(TextTableTest, HeaderNamesTheLanguagesAndEachLineAKey) {
    Log log(false);
    const TextTable t = TextTable::parse(
        "KEY\tEnglish\t german \nPlay\tPlay\tSpielen\tours\nQuit\tQuit\tBeenden\n", "t", log);
    ASSERT_EQ(t.language_count(), 2u);
    EXPECT_EQ(t.language_name(0), "ENGLISH");
    EXPECT_EQ(t.language_name(1), "GERMAN");
    EXPECT_EQ(t.language_name(2), "");
    EXPECT_EQ(t.language_index("German"), 1u);
    EXPECT_EQ(t.language_index(" ENGLISH"), 0u);
    EXPECT_FALSE(t.language_index("French").has_value());
    EXPECT_EQ(t.text("Play", 1), "Spielen");
    EXPECT_EQ(t.text("Quit", 0), "Quit");
    EXPECT_EQ(t.note("Play"), "ours");
    EXPECT_EQ(t.note("Quit"), "");
    EXPECT_EQ(t.keys(), (std::vector<std::string>{"Play", "Quit"}));
    // A key the table lacks, or a language past its columns, reads as the empty text.
    EXPECT_EQ(t.text("Missing", 0), "");
    // The Play line does have a cell in this position, but it is the note "ours". A null result
    // shows that the note isn't taken for the text of a third language.
    EXPECT_EQ(t.find("Play", 2), nullptr);
    EXPECT_TRUE(log.lines().empty());
}

TEST(TextTableTest, DamagedLinesKeepWhatCanBeRead) {
    struct Case {
        const char* name;
        std::string text;
        std::string key;    // looked up in language 0 and 1
        // An empty cell must give null as well, not a pointer to an empty string.
        const char* first;  // nullptr: no text
        const char* second;
        // A part of the expected message. Where it is null, the log must stay empty, so blank
        // lines, comments and empty cells count as normal input.
        const char* logged;  // nullptr: nothing logged
    };
    const std::vector<Case> cases{
        {"repeated_key_first_wins", "K\tA\tB\nx\t1\t2\nx\t3\t4\n", "x", "1", "2", "repeats line 2"},
        {"short_line_keeps_its_cells", "K\tA\tB\nx\t1\n", "x", "1", nullptr, "has 1 of 2 texts"},
        {"empty_cell_is_no_text", "K\tA\tB\nx\t\t2\n", "x", nullptr, "2", nullptr},
        {"comments_and_blank_lines", "K\tA\tB\n# about x\n\n   \nx\t1\t2\n", "x", "1", "2",
         nullptr},
        {"windows_line_ends_and_mark", "\xEF\xBB\xBFK\tA\tB\r\nx\t1\t2\r\n", "x", "1", "2",
         nullptr},
        {"no_key", "K\tA\tB\n\t1\t2\nx\t1\t2\n", "x", "1", "2", "no key"},
        {"cells_after_the_note", "K\tA\tB\nx\t1\t2\tnote\tstray\n", "x", "1", "2",
         "1 cells after its texts"},
        {"no_languages", "K\nx\t1\n", "x", nullptr, nullptr, "names no languages"},
        {"empty_file", "", "x", nullptr, nullptr, "empty, no languages"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log log(false);
        const TextTable t = TextTable::parse(c.text, "damaged.txt", log);
        const std::string* first = t.find(c.key, 0);
        const std::string* second = t.find(c.key, 1);
        // Null is turned into "(none)" on both sides, so a missing text and an empty one compare
        // as different.
        EXPECT_EQ(first ? *first : "(none)", c.first ? c.first : "(none)");
        EXPECT_EQ(second ? *second : "(none)", c.second ? c.second : "(none)");
        if (c.logged) {
            EXPECT_TRUE(log.contains(c.logged)) << (log.lines().empty() ? "" : log.lines()[0].text);
            EXPECT_TRUE(log.contains("damaged.txt"));
        } else {
            // The streamed message is evaluated only when the check fails, and then the log has at
            // least one line to index.
            EXPECT_TRUE(log.lines().empty()) << log.lines()[0].text;
        }
    }
}

TEST(TextTableTest, MissingFileIsLoggedAndGivesAnEmptyTable) {
    Log log(false);
    const TextTable t =
        TextTable::load_file(std::filesystem::temp_directory_path() / "mr-no-such-table.txt", log);
    EXPECT_EQ(t.language_count(), 0u);
    EXPECT_TRUE(log.contains("cannot be read"));
}

TEST(TextTableTest, ValuesGoIntoTheirPlaces) {
    const std::map<std::string, std::string> values{{"studio", "Morning Route Studio"}, {"n", "3"}};
    struct Case {
        const char* pattern;
        const char* expected;
    };
    // Only a closed pair of braces around a known name is replaced, and it may occur more than
    // once. Unknown names, and braces that enclose no known name or never close, stay in the text
    // as written.
    for (const Case& c : std::vector<Case>{
             {"Game by {studio}", "Game by Morning Route Studio"},
             {"لعبة بواسطة {studio}", "لعبة بواسطة Morning Route Studio"},
             {"{n}/{n}", "3/3"},
             {"{unknown} stays", "{unknown} stays"},
             {"open { and } close", "open { and } close"},
             {"no close {studio", "no close {studio"},
         }) {
        EXPECT_EQ(insert_values(c.pattern, values), c.expected) << c.pattern;
    }
}

// A label read from a scene file, then given language 1 of a two-language table.
class LabelLanguageTest : public ::testing::Test {
protected:
    // The scene has to be registered before boot asks for it by name.
    LabelLanguageTest() {
        game_.scenes().registry().add("Empty", [](Game&) {});
        game_.boot("Empty");
    }
    // Builds a scene with a canvas and one label under it, then finds the label by name.
    // label_fields is pasted in as raw JSON after a comma, so it needs at least one field, or the
    // parse throws. Tests that load several labels give each its own name, since the lookup goes
    // by name.
    Label* load(const std::string& name, const std::string& label_fields) {
        const auto doc = nlohmann::json::parse(
            R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
                 {"name": ")" +
            name + R"(", "position": [5, 6, 7], "components": [{"type": "Label", )" + label_fields +
            "}]}]}]}");
        SceneFileLoader(game_).load(doc, "test");
        GameObject* o = game_.find_any(name);
        return o ? o->get_component<Label>() : nullptr;
    }
    // Static because it runs while game_ is being initialised, before the fixture is fully built.
    static GameConfig config() {
        GameConfig c;
        c.echo_log = false;
        return c;
    }
    Game game_{config()};
    // Must stay declared above table_: members are initialised in the order of declaration, and
    // parsing table_ takes this log.
    Log table_log_{false};
    TextTable table_ = TextTable::parse(
        "KEY\tEnglish\tJapanese\nGameBy\tGame by {studio}\tによりゲーム {studio}\n"
        "Sound\tSound\t音\nHalf\tHalf\t\n",
        "t", table_log_);
};

// Language names in the label's fields match in any case: "japanese" for the size and "Japanese"
// for the place both apply to language 1.
TEST_F(LabelLanguageTest, TextSizeAndPlaceFollowTheLanguage) {
    Label* l = load("L", R"("key": "GameBy", "text": "Game by {studio}", "font_size": 24,
                       "values": {"studio": "Studio"}, "font_sizes": {"japanese": 20},
                       "positions": {"Japanese": [-147, -233]}, "min_font_size": 14,
                       "wrap": true)");
    ASSERT_NE(l, nullptr);
    // Loading the scene already inserts the values, before a language is applied.
    EXPECT_EQ(l->text, "Game by Studio");
    EXPECT_EQ(l->min_font_size, 14);
    EXPECT_TRUE(l->wrap);
    // The label lists no size or place for English, so it keeps the scene's 24 and (5, 6, 7).
    EXPECT_TRUE(apply_language(*l, table_, 0));
    EXPECT_EQ(l->text, "Game by Studio");
    EXPECT_EQ(l->font_size, 24);
    EXPECT_EQ(l->transform().local_position(), Vec3(5, 6, 7));
    EXPECT_TRUE(apply_language(*l, table_, 1));
    EXPECT_EQ(l->text, "によりゲーム Studio");
    EXPECT_EQ(l->font_size, 20);
    // A language's place gives only x and y, so z keeps the 7 from the scene.
    EXPECT_EQ(l->transform().local_position(), Vec3(-147, -233, 7));
}

TEST_F(LabelLanguageTest, AKeyWithoutATextKeepsTheSceneText) {
    Label* half = load("Half", R"("key": "Half", "text": "Scene half")");
    ASSERT_NE(half, nullptr);
    // Half is in the table but its Japanese cell is empty. That counts as no text, so the result
    // is false and the label isn't blanked.
    EXPECT_FALSE(apply_language(*half, table_, 1));
    EXPECT_EQ(half->text, "Scene half");
    Label* none = load("None", R"("key": "NotInTheTable", "text": "Scene")");
    EXPECT_FALSE(apply_language(*none, table_, 0));
    EXPECT_EQ(none->text, "Scene");
    // A label without a key is never written.
    Label* plain = load("Plain", R"("text": "0%")");
    // True even though nothing is written: false is kept for a key that has no text in the
    // language.
    EXPECT_TRUE(apply_language(*plain, table_, 1));
    EXPECT_EQ(plain->text, "0%");
}

TEST_F(LabelLanguageTest, BadLanguageFieldsAreLoggedAndLeftOut) {
    // Each bad entry is dropped on its own: a size of 0, a size that isn't whole, a place that
    // isn't a pair of numbers, a value that isn't a string and a negative minimum.
    Label* l = load("L", R"("text": "x", "font_size": 30,
                       "font_sizes": {"French": 0, "German": 2.5, "Dutch": 25},
                       "positions": {"French": "left"}, "values": {"n": 3}, "min_font_size": -1)");
    ASSERT_NE(l, nullptr);
    // Dutch survives beside its bad neighbours, stored under its upper-cased name.
    EXPECT_EQ(l->font_sizes, (std::map<std::string, int>{{"DUTCH", 25}}));
    EXPECT_TRUE(l->positions.empty());
    EXPECT_TRUE(l->values.empty());
    EXPECT_EQ(l->min_font_size, 0);
    for (const char* field : {"the size for French", "the size for German", "the place for French",
                              "the value n", "min_font_size"}) {
        EXPECT_TRUE(game_.log().contains(field)) << field;
    }
}

TEST(LabelFitFloorTest, FloorIsThreeFifthsButNeverAboveTheSize) {
    struct Case {
        int size, min, floor;
    };
    // With no minimum set, the floor is three fifths of the size but at least 12: 30 gives 18,
    // while 16 would give 9 and is raised to 12. A set minimum replaces that rule, so 40 with 16
    // gives 16, not 24. The size caps both: 10 stays 10, and 20 with a minimum of 30 gives 20.
    for (const Case& c :
         std::vector<Case>{{30, 0, 18}, {16, 0, 12}, {10, 0, 10}, {40, 16, 16}, {20, 30, 20}}) {
        Label l;
        l.font_size = c.size;
        l.min_font_size = c.min;
        EXPECT_EQ(l.fit_floor(), c.floor) << c.size << " " << c.min;
    }
}

}  // namespace
}  // namespace mr
