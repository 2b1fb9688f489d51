// The language screen: English as soon as it opens, each button storing its language
// and opening the menu, and a name that is no language button changing nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frontend/select_language.h"
#include "frontend_fixture.h"
#include "state/keys.h"

namespace mr::game {
namespace {

using frontend_test::FrontEnd;

// The screen is driven as a player would meet it: a fresh FrontEnd for each pass, the language
// scene booted, one frame run so that the screen has started, then the stored language and scene
// read back. Real buttons go through press, while names no button has are handed straight to
// SelectLanguGeFun.
TEST(SelectLanguageTest, OpeningMeansEnglishAndPlaysMusicByMusicOn) {
    for (const int music_on : {0, 1}) {
        SCOPED_TRACE(music_on);
        FrontEnd fe;
        // 6 is German, so the English found after the frame was written by the opening screen and
        // is no leftover.
        fe.prefs().set_int(keys::kSelectedLanguage, 6);
        fe.prefs().set_int(keys::kMusicOn, music_on);
        fe.boot(scene_names::kSelectLanguage);
        fe.frames(1);
        EXPECT_EQ(fe.prefs().get_int(keys::kSelectedLanguage), language::kEnglish);
        auto* audio = fe.component<AudioSource>("LanguageScreen");
        EXPECT_EQ(audio->clip, "music_menu");
        // The stored value runs backwards: 0 plays the music and 1 keeps it silent.
        EXPECT_EQ(audio->is_playing(), music_on == 0);
    }
}

TEST(SelectLanguageTest, EveryButtonStoresItsLanguageAndOpensTheMenu) {
    const std::vector<std::pair<const char*, int>> buttons{
        {"USA", 1},    {"Arabic", 2}, {"Japanese", 3},  {"French", 4},  {"Finnish", 5},
        {"German", 6}, {"Italin", 7}, {"Norwegian", 8}, {"Swedish", 9}, {"Dutch", 10},
    };
    for (const auto& [name, number] : buttons) {
        SCOPED_TRACE(name);
        FrontEnd fe;
        fe.boot(scene_names::kSelectLanguage);
        fe.frames(1);
        // Each button shows its flag and its language's own name.
        const auto* flag = fe.component<Image>(name);
        ASSERT_NE(flag, nullptr);
        EXPECT_TRUE(std::filesystem::exists(fe.game().asset_dir() / flag->picture))
            << flag->picture;
        EXPECT_FALSE(fe.text(std::string(name) + "Text").empty());

        fe.press(name);
        // For USA this is already true on opening, which stores 1; there the scene change is what
        // shows that the press worked.
        EXPECT_EQ(fe.prefs().get_int(keys::kSelectedLanguage), number);
        EXPECT_EQ(fe.scene(), "Menu");
        EXPECT_EQ(fe.errors(), 0u);
    }
}

TEST(SelectLanguageTest, OtherNamesChangeNothing) {
    // The real names are "USA" and "Italin", so the proper words fail as well, and so does a
    // different case.
    for (const char* name : {"English", "Italian", "usa", ""}) {
        SCOPED_TRACE(name);
        FrontEnd fe;
        fe.boot(scene_names::kSelectLanguage);
        fe.frames(1);
        fe.component<SelectLanguage>("LanguageScreen")->SelectLanguGeFun(name);
        // A wrongly requested scene change gets two frames to happen before the scene is checked.
        fe.frames(2);
        EXPECT_EQ(fe.prefs().get_int(keys::kSelectedLanguage), language::kEnglish);
        EXPECT_EQ(fe.scene(), "SelectLanguage");
        EXPECT_TRUE(fe.game().log().contains("No language button is called"));
    }
}

}  // namespace
}  // namespace mr::game
