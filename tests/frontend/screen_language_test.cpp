// The game's text table and the screens that speak it: the table file is whole, every
// text a scene shows names a key of it, and every screen writes the chosen language.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <unistd.h>

#include "frontend/screen_language.h"
#include "frontend/select_language.h"
#include "frontend_fixture.h"
#include "platform/label_text.h"
#include "platform/log.h"
#include "platform/text_table.h"
#include "state/keys.h"

namespace mr::game {
namespace {

using frontend_test::FrontEnd;

const std::filesystem::path kAssets = MR_DEFAULT_ASSET_DIR;

TextTable game_table(Log& log) {
    return TextTable::load_file(kAssets / kTextTableFile, log);
}

TEST(TextTableFileTest, EveryRowHasTenTextsAndSaysWhereTheyComeFrom) {
    Log log(false);
    const TextTable t = game_table(log);
    EXPECT_TRUE(log.lines().empty()) << log.lines()[0].text;
    // Columns in the order of the language numbers.
    const std::vector<std::string> languages{"ENGLISH", "ARABIC", "JAPANESE", "FRENCH",
                                             "FINNISH", "GERMAN", "ITALIAN",  "NORWEGIAN",
                                             "SWEDISH", "DUTCH"};
    ASSERT_EQ(t.language_count(), languages.size());
    for (std::size_t i = 0; i < languages.size(); ++i) EXPECT_EQ(t.language_name(i), languages[i]);
    ASSERT_FALSE(t.keys().empty());
    for (const std::string& key : t.keys()) {
        for (std::size_t i = 0; i < languages.size(); ++i)
            EXPECT_NE(t.find(key, i), nullptr) << key << " has no " << languages[i] << " text";
        const std::string& note = t.note(key);
        EXPECT_TRUE(note.starts_with("given") || note.starts_with("ours"))
            << key << ": the note says neither given nor ours: \"" << note << "\"";
    }
}

// Every label of every scene file, with its JSON fields and the file it is in.
struct SceneLabel {
    std::string file, object;
    nlohmann::json fields;
};

void collect_labels(const nlohmann::json& o, const std::string& file,
                    std::vector<SceneLabel>& out) {
    for (const auto& c : o.value("components", nlohmann::json::array())) {
        if (c.value("type", "") == "Label") out.push_back({file, o.value("name", "?"), c});
    }
    for (const auto& child : o.value("children", nlohmann::json::array()))
        collect_labels(child, file, out);
}

// Scenes, prefabs and levels: wherever a label can be written.
std::vector<SceneLabel> scene_labels() {
    std::vector<SceneLabel> out;
    for (const char* folder : {"scenes", "prefabs", "levels"}) {
        if (!std::filesystem::exists(kAssets / folder)) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(kAssets / folder)) {
            if (entry.path().extension() != ".json") continue;
            std::ifstream in(entry.path());
            const auto doc = nlohmann::json::parse(in);
            for (const auto& o : doc.value("objects", nlohmann::json::array()))
                collect_labels(o, std::filesystem::relative(entry.path(), kAssets).string(), out);
        }
    }
    return out;
}

TEST(TextTableFileTest, SceneLabelsNameKeysWhoseEnglishIsTheSceneText) {
    Log log(false);
    const TextTable t = game_table(log);
    const std::vector<SceneLabel> labels = scene_labels();
    ASSERT_FALSE(labels.empty());
    for (const SceneLabel& l : labels) {
        SCOPED_TRACE(l.file + " " + l.object);
        const std::string text = l.fields.value("text", "");
        if (!l.fields.contains("key")) {
            // Only figures ("0%") may go without a key: a word would stay English.
            for (char c : text)
                EXPECT_FALSE((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                             static_cast<unsigned char>(c) >= 0x80)
                    << "\"" << text << "\" is shown in every language as it stands";
            continue;
        }
        const std::string key = l.fields["key"];
        ASSERT_TRUE(t.has_key(key)) << key;
        // English is the scene's own text: the two must not drift apart.
        EXPECT_EQ(text, t.text(key, 0));
        for (const char* field : {"font_sizes", "positions"}) {
            if (!l.fields.contains(field)) continue;
            for (const auto& [language, value] : l.fields[field].items())
                EXPECT_TRUE(t.language_index(language).has_value()) << field << " " << language;
        }
    }
}

// A scene booted in one language; the labels that name a key, by object name.
struct Screen {
    const char* scene;
    EnglishTexts english;
};

TEST(ScreenLanguageTest, EveryScreenWritesTheChosenLanguageIntoEveryKeyedLabel) {
    Log log(false);
    const TextTable t = game_table(log);
    const std::vector<Screen> screens{{"Splash", EnglishTexts::table},
                                      {"Loading", EnglishTexts::table},
                                      {"Menu", EnglishTexts::scene},
                                      {"SelectLanguage", EnglishTexts::scene},
                                      // the level's frame: pop-ups, HUD, pause panel
                                      {"TestLevel", EnglishTexts::scene},
                                      {"IntroLevel", EnglishTexts::scene}};
    for (const Screen& s : screens) {
        for (int language = 0; language <= 11; ++language) {
            SCOPED_TRACE(std::string(s.scene) + " language " + std::to_string(language));
            FrontEnd fe;
            fe.prefs().set_int(keys::kSelectedLanguage, language);
            fe.boot(s.scene);
            std::map<std::string, std::string> scene_texts;
            for (Label* l : fe.game().find_objects_of_type<Label>(true))
                scene_texts[l->game_object().name()] = l->text;
            fe.frames(1);
            const bool writes = (language >= 2 && language <= 10) ||
                                (language == 1 && s.english == EnglishTexts::table);
            int keyed = 0;
            for (Label* l : fe.game().find_objects_of_type<Label>(true)) {
                if (l->key.empty()) continue;
                ++keyed;
                const std::string expected =
                    writes ? insert_values(t.text(l->key, static_cast<std::size_t>(language - 1)),
                                           l->values)
                           : scene_texts[l->game_object().name()];
                EXPECT_EQ(l->text, expected) << l->game_object().name();
            }
            EXPECT_GT(keyed, 0);
            // 11 is no language: logged, and the scene texts stay.
            EXPECT_EQ(fe.game().log().contains("no language number"), language == 11);
        }
    }
}

TEST(ScreenLanguageTest, LanguageScreenSpeaksTheLanguageThePlayerCameFrom) {
    FrontEnd fe;
    fe.prefs().set_int(keys::kSelectedLanguage, language::kGerman);
    fe.boot(scene_names::kSelectLanguage);
    fe.frames(1);
    EXPECT_EQ(fe.text("Title"), "Wähle deine Sprache");
    // Each language keeps its own name under its flag.
    EXPECT_EQ(fe.text("FrenchText"), "Français");
    // Leaving without a choice still means English.
    EXPECT_EQ(fe.prefs().get_int(keys::kSelectedLanguage), language::kEnglish);
}

TEST(ScreenLanguageTest, WithoutATextTableEveryScreenKeepsItsTexts) {
    GameConfig config;
    config.echo_log = false;
    config.asset_dir = std::filesystem::temp_directory_path() / "mr-no-assets-here";
    Game game(std::move(config));
    load_text_table(game);
    EXPECT_TRUE(game.log().contains("cannot be read"));
    EXPECT_EQ(text_table(game).language_count(), 0u);
    // A language number still counts as one; there is just nothing to write.
    game.prefs().set_int(keys::kSelectedLanguage, language::kFrench);
    EXPECT_EQ(screen_language(game), language::kFrench);
}

// The game's assets with an eleventh column added to the text table: "Spanish", each text
// "es:" followed by the English one.
class AddedLanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("mr-added-language-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "text");
        for (const auto& entry : std::filesystem::directory_iterator(kAssets)) {
            if (entry.path().filename() != "text")
                std::filesystem::create_directory_symlink(entry.path(),
                                                          dir_ / entry.path().filename());
        }
        std::ifstream in(kAssets / kTextTableFile);
        std::ofstream out(dir_ / kTextTableFile);
        std::string line;
        bool header = true;
        while (std::getline(in, line)) {
            if (!line.empty() && line[0] != '#') {
                std::vector<std::string> cells;
                std::size_t at = 0;
                for (std::size_t tab; (tab = line.find('\t', at)) != std::string::npos;
                     at = tab + 1)
                    cells.push_back(line.substr(at, tab - at));
                cells.push_back(line.substr(at));
                // After Dutch (cell 10), before the note.
                cells.insert(cells.begin() + 11, header ? "Spanish" : "es:" + cells[1]);
                line.clear();
                for (std::size_t i = 0; i < cells.size(); ++i) line += (i ? "\t" : "") + cells[i];
                header = false;
            }
            out << line << "\n";
        }
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

TEST_F(AddedLanguageTest, AColumnIsALanguageWithItsOwnButton) {
    GameConfig config;
    config.echo_log = false;
    config.asset_dir = dir_;
    Game game(std::move(config));
    register_game(game);
    EXPECT_EQ(text_table(game).language_count(), 11u);
    ASSERT_TRUE(game.boot(scene_names::kSelectLanguage));
    game.frame(1.0 / 60);
    // A button named after the column stores its number and opens the menu in it.
    game.find("LanguageScreen")->get_component<SelectLanguage>()->SelectLanguGeFun("Spanish");
    for (int i = 0; i < 3; ++i) game.frame(1.0 / 60);
    EXPECT_EQ(game.prefs().get_int(keys::kSelectedLanguage), 11);
    ASSERT_EQ(game.scenes().active_scene_name(), "Menu");
    EXPECT_EQ(game.find_any("PlayText")->get_component<Label>()->text, "es:Play");
    EXPECT_EQ(game.find_any("GameBy")->get_component<Label>()->text,
              "es:Game by Morning Route Studio");
    EXPECT_FALSE(game.log().contains("no language number"));
}

}  // namespace
}  // namespace mr::game
