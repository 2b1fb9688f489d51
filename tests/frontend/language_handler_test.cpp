// The key-based text system: the reader's languages from a table (line ends, blank and
// short lines), the first language from the system language, observers served when a
// scene has loaded or at once, a language change, columns and picture lists that are too
// short, and the drop-down chooser.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "frontend/frontend_fixture.h"
#include "frontend/language_handler.h"
#include "frontend/menu_components.h"
#include "frontend/screen_language.h"
#include "frontend/text_reader.h"
#include "platform/app_services.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "platform/render_components.h"
#include "platform/ui.h"
#include "state/keys.h"

namespace mr::game {
namespace {

using frontend_test::TempDir;

// KEY, English, German; CRLF line ends, a blank line, a short line, a repeated key.
constexpr const char* kTable =
    "KEY\tEnglish\t German \r\n"
    "Hello\tHello\tHallo\r\n"
    "\r\n"
    "Bye\tBye\tTschüss\r\n"
    "Short\tOnly English\r\n"
    "Hello\tHi again\tNochmal\r\n"
    "EmptyGerman\tYes\t\r\n";

// A scene of labels with observers, built in code, and a probe that records the label's
// text when it is enabled right after the observers (still inside the scene's build).
class Probe final : public Component {
public:
    Ref<Label> label;
    std::string seen;
    // Copies the text once per enabling and never refreshes it, so seen keeps what the label held
    // at that moment even after the label is translated.
    void on_enable() override {
        if (label) seen = label->text;
    }
};

// Each test calls start first, since game_ is null until then, and boots a scene next. First
// carries the reader and the handler, while Texts carries only labels with observers. Booting
// First and then going to Texts therefore checks that the two outlive their scene, and booting
// Texts alone gives observers with no reader.
class KeyTexts : public ::testing::Test {
protected:
    // Puts the table on disk and builds a game that reads it. Binary mode keeps the "\r\n" ends as
    // written. The config names no data folder, so the store is in memory and a second call within
    // one test begins without a stored language.
    void start(const std::string& system_language, const char* table = kTable) {
        std::filesystem::create_directories(dir_.path() / "text");
        std::ofstream(dir_.path() / "text" / "MultiLanguageData.txt", std::ios::binary) << table;
        GameConfig config;
        config.asset_dir = dir_.path();
        config.echo_log = false;
        auto app = std::make_unique<LocalAppServices>(std::filesystem::path{});
        // The language has to be set here, because app is empty once it has been moved into the
        // config.
        app->set_system_language(system_language);
        config.app = std::move(app);
        game_ = std::make_unique<Game>(std::move(config));
        load_text_table(*game_);
        register_menu_components(game_->component_types());
        auto& scenes = game_->scenes().registry();
        scenes.add("First", [](Game& g) {
            auto& o = g.create_object("Localization");
            o.add_component<Localization::TextReader>();
            o.add_component<LanguageHandler>();
        });
        scenes.add("Texts", [](Game& g) {
            auto& canvas = g.create_object("Canvas");
            canvas.add_component<Canvas>();
            for (const char* key : {"Hello", "Bye", "Short"}) {
                auto& o = g.create_object(std::string(key) + "Label", &canvas);
                auto& label = o.add_component<Label>();
                label.text = "scene text";
                auto& obs = o.add_component<UITextObserver>();
                obs.key = key;
                obs.textHolder = &label;
            }
            auto& probe = g.create_object("Probe").add_component<Probe>();
            // The label is assigned after add_component has returned, so seen is filled only if
            // on_enable runs later than that call.
            probe.label = g.find("HelloLabel")->get_component<Label>();
        });
    }
    Game& game() { return *game_; }
    void frames(int n) {
        for (int i = 0; i < n; ++i) game_->frame(1.0 / 60);
    }
    // Loads a scene and runs two frames, after which the tests expect the observers to have been
    // served.
    void go(const char* scene) {
        game_->scenes().load(scene);
        frames(2);
    }
    // Finds hidden objects too, which lets a test read a label while it is switched off. The
    // object and its Label must exist, as neither pointer is checked.
    std::string text(const char* object) {
        return game_->find_any(object)->get_component<Label>()->text;
    }
    // Counts lines of every level since the game was built. The log is not cleared between the
    // cases of a loop, so callers compare with an earlier count or expect the running total.
    std::size_t log_count(std::string_view part) {
        std::size_t n = 0;
        for (const LogLine& l : game_->log().lines()) n += l.text.find(part) != std::string::npos;
        return n;
    }

    // Declared before game_ so that it is destroyed after it: the game is gone by the time the
    // folder is removed.
    TempDir dir_{"keytexts"};
    std::unique_ptr<Game> game_;
};

TEST_F(KeyTexts, TheReaderReadsEveryLanguageOfTheTable) {
    start("English");
    ASSERT_TRUE(game().boot("First"));
    frames(1);
    const auto* reader = Localization::TextReader::Instance(game());
    ASSERT_NE(reader, nullptr);
    // The header has three cells, but KEY is not a language, which leaves 2.
    EXPECT_EQ(Localization::TextReader::numberOfLanguages(game()), 2);
    ASSERT_EQ(reader->allLanguages.size(), 2u);
    EXPECT_EQ(reader->allLanguages[0].name, "ENGLISH");
    // The header cell is " German " with a space on each side, so the name is trimmed as well as
    // put in capitals.
    EXPECT_EQ(reader->allLanguages[1].name, "GERMAN");
    const Localization::Language& german = reader->allLanguages[1];
    struct Case {
        const char* key;
        const char* text;
    };
    for (const Case& c : std::vector<Case>{
             {"Hello", "Hallo"},         // the first line of a repeated key
             {"Bye", "Tschüss"},         // no "\r" left from the line end
             {"Short", "Only English"},  // a missing cell reads the first column
             {"EmptyGerman", "Yes"},     // so does an empty one
             {"", ""},                   // the blank line made no key
             {"Unknown", ""},            // nor is there any other
         }) {
        EXPECT_EQ(german.ValueOfKey(c.key), c.text) << c.key;
    }
    // The reader outlives the scene it came with.
    go("Texts");
    // Comparing pointers shows that it is the same reader, not a new one that read the table
    // again.
    EXPECT_EQ(Localization::TextReader::Instance(game()), reader);
}

TEST_F(KeyTexts, AnotherTableIsReadFromTheTextFolderAndNoNameLeavesIt) {
    start("English");
    // Written after start, which creates the text folder that this stream needs.
    std::ofstream(dir_.path() / "text" / "Signs.txt", std::ios::binary)
        << "KEY\tEnglish\tGerman\nStop\tStop\tHalt\n";
    struct Case {
        const char* name;
        std::size_t languages;
        const char* stop;  ///< German text of "Stop"
        bool refused;
    };
    // What counts is where the path ends up, not whether it contains "..": "../text/Signs" comes
    // back into the text folder and is read, while "../../outside" leaves it and is refused with a
    // log line. "Missing" stays inside, so it yields no languages but no refusal either.
    for (const Case& c : std::vector<Case>{{"Signs", 2, "Halt", false},
                                           {"../text/Signs", 2, "Halt", false},
                                           {"../../outside", 0, "", true},
                                           {"Missing", 0, "", false}}) {
        SCOPED_TRACE(c.name);
        const std::size_t errors_before = log_count("TextReader: no text table");
        auto& o = game().create_object("Reader");
        auto& reader = o.add_component<Localization::TextReader>();
        reader.resourceFileName = c.name;
        // The steps are called by hand, before any frame has run on this reader. The file name
        // must be set first, and reading comes before counting because the languages are built
        // from what was read.
        reader.ReadTextAndSplitFromResources();
        reader.CountLanguagesAndSetTexts();
        ASSERT_EQ(reader.allLanguages.size(), c.languages);
        if (c.languages > 1) {
            EXPECT_EQ(reader.allLanguages[1].ValueOfKey("Stop"), c.stop);
        }
        EXPECT_EQ(log_count("TextReader: no text table") > errors_before, c.refused);
        game().destroy(o);
        frames(1);
    }
}

TEST_F(KeyTexts, TheSystemLanguagePicksTheFirstColumnByName) {
    struct Case {
        const char* system;
        bool stored;
        int index;
        const char* hello;
    };
    // "German" matches the second column, index 1, and "english" matches the first despite its
    // case. "Klingon" matches none: nothing is stored, get_int gives 0 and the labels read
    // English.
    for (const Case& c : std::vector<Case>{{"German", true, 1, "Hallo"},
                                           {"english", true, 0, "Hello"},
                                           {"Klingon", false, 0, "Hello"}}) {
        SCOPED_TRACE(c.system);
        start(c.system);
        ASSERT_TRUE(game().boot("First"));
        frames(1);
        EXPECT_EQ(game().prefs().has_key(keys::kLanguageIndex), c.stored);
        EXPECT_EQ(game().prefs().get_int(keys::kLanguageIndex), c.index);
        go("Texts");
        EXPECT_EQ(text("HelloLabel"), c.hello);
        // The same in every case: column 0 holds this text, and column 1 has no cell in that row
        // and falls back to it.
        EXPECT_EQ(text("ShortLabel"), "Only English");
    }
}

TEST_F(KeyTexts, ObserversWaitForTheSceneThenFollowEveryChange) {
    start("German");
    ASSERT_TRUE(game().boot("First"));
    frames(1);
    go("Texts");
    // Enabled while the scene was built: still the scene's text at that moment.
    EXPECT_EQ(game().find("Probe")->get_component<Probe>()->seen, "scene text");
    EXPECT_EQ(text("HelloLabel"), "Hallo");
    EXPECT_EQ(text("ByeLabel"), "Tschüss");

    LanguageHandler* handler = LanguageHandler::Instance(game());
    ASSERT_NE(handler, nullptr);
    handler->SetLanguageIndex(0);
    // No frame runs between the call and this check, so SetLanguageIndex serves the enabled
    // observers before it returns.
    EXPECT_EQ(text("HelloLabel"), "Hello");
    EXPECT_EQ(text("ByeLabel"), "Bye");

    // A hidden observer is not served; shown again later it is served at once.
    game().find("ByeLabel")->set_active(false);
    frames(1);
    handler->SetLanguageIndex(std::string_view("GERMAN"));
    // Still the text from index 0, although the stored language is German by now.
    EXPECT_EQ(text("ByeLabel"), "Bye");
    game().find_any("ByeLabel")->set_active(true);
    frames(1);
    EXPECT_EQ(text("ByeLabel"), "Tschüss");
    // A name without a column changes nothing but serves the observers again.
    handler->SetLanguageIndex(std::string_view("Latin"));
    EXPECT_EQ(game().prefs().get_int(keys::kLanguageIndex), 1);
    // One for each label in Texts. ByeLabel was switched off and on again, and is still listed
    // just once.
    EXPECT_EQ(LanguageHandler::observers(game()).size(), 3u);
}

TEST_F(KeyTexts, AColumnPastTheTableReadsTheFirstAndAPictureStaysLoggedOnce) {
    start("English");
    ASSERT_TRUE(game().boot("First"));
    frames(1);
    // The table has columns 0 and 1, so these are the nearest values outside it on either side.
    for (const int bad : {2, -1}) {
        SCOPED_TRACE(bad);
        game().prefs().set_int(keys::kLanguageIndex, bad);
        go("Texts");
        EXPECT_EQ(text("HelloLabel"), "Hello");
        // Created anew in each pass, since go has just replaced the scene that held the previous
        // pair.
        auto& flag = game().create_object("Flag");
        auto& image = flag.add_component<Image>();
        image.picture = "ui/flag_english.png";
        auto& sprite = game().create_object("Sign").add_component<MeshRenderer>();
        sprite.texture = "sign_en.png";
        auto& io = flag.add_component<ImageObserver>();
        io.targetImg = &image;
        io.sourceSprites = {"ui/flag_english.png", "ui/flag_german.png"};
        auto& so = game().find("Sign")->add_component<SpriteeObserver>();
        so.targetImg = &sprite;
        so.sourceSprites = {"sign_en.png", "sign_de.png"};
        frames(1);
        // Serves every observer once more with the same bad value, so the log counts after the
        // loop also prove that repeats stay silent.
        LanguageHandler::Instance(game())->UpdateLanguageText();
        EXPECT_EQ(image.picture, "ui/flag_english.png");
        EXPECT_EQ(sprite.texture, "sign_en.png");
    }
    // Two bad values give two lines, however many observers ask for the column.
    EXPECT_EQ(log_count("which is no column of the text table"), 2u);  // once per value
    // Two values times two observers, the image's and the sprite's, makes 4.
    EXPECT_EQ(log_count("its picture stays as it is"), 4u);  // once per value and observer

    // A fitting column changes the pictures.
    game().prefs().set_int(keys::kLanguageIndex, 1);
    LanguageHandler::Instance(game())->UpdateLanguageText();
    EXPECT_EQ(game().find("Flag")->get_component<Image>()->picture, "ui/flag_german.png");
}

TEST_F(KeyTexts, TheChooserShowsTheStoredLanguageAndSetsThePickedOne) {
    start("German");
    game().scenes().registry().add("Chooser", [](Game& g) {
        auto& canvas = g.create_object("Canvas");
        canvas.add_component<Canvas>();
        auto& o = g.create_object("HelloLabel", &canvas);
        auto& label = o.add_component<Label>();
        auto& obs = o.add_component<UITextObserver>();
        obs.key = "Hello";
        obs.textHolder = &label;
        auto& chooser = g.create_object("LanguageChooser", &canvas);
        auto& list = chooser.add_component<Dropdown>();
        // The options stand in the order of the table's columns, so an option's position equals
        // the language index.
        list.options = {"English", "German"};
        chooser.add_component<SelectLanguageHandler>().dropDownListMultiLanguage = &list;
    });
    ASSERT_TRUE(game().boot("First"));
    frames(1);
    struct Case {
        int stored;
        int shown;
    };
    // The stored value is brought into the range of the two options: 7 shows the last one, 1, and
    // -2 shows the first, 0.
    for (const Case& c : std::vector<Case>{{1, 1}, {0, 0}, {7, 1}, {-2, 0}}) {
        SCOPED_TRACE(c.stored);
        game().prefs().set_int(keys::kLanguageIndex, c.stored);
        go("Chooser");
        EXPECT_EQ(game().find("LanguageChooser")->get_component<Dropdown>()->value(), c.shown);
    }
    // Fetched after the loop because every load of Chooser builds a new one. The store still holds
    // -2 from the last case.
    auto* chooser = game().find("LanguageChooser")->get_component<SelectLanguageHandler>();
    chooser->dropDownListMultiLanguage->set_value(1);
    // Called directly in place of a pick by the player. It stores the list's value as the language
    // index and serves the label without waiting for a frame.
    chooser->SelectLanguage();
    EXPECT_EQ(game().prefs().get_int(keys::kLanguageIndex), 1);
    EXPECT_EQ(text("HelloLabel"), "Hallo");
    chooser->dropDownListMultiLanguage->set_value(0);
    chooser->SelectLanguage();
    EXPECT_EQ(game().prefs().get_int(keys::kLanguageIndex), 0);
    EXPECT_EQ(text("HelloLabel"), "Hello");
}

TEST_F(KeyTexts, WithoutAReaderObserversKeepTheSceneTexts) {
    start("German");
    // First is never booted, so this game has neither reader nor handler. With them, the German
    // system language would have turned the label into "Hallo".
    ASSERT_TRUE(game().boot("Texts"));
    frames(2);
    EXPECT_EQ(text("HelloLabel"), "scene text");
}

}  // namespace
}  // namespace mr::game
