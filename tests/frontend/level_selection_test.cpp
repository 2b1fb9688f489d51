// The level list: which buttons are locked and which level is preselected for each
// "UnlockedLevels", opening a level (and not a locked one, nor under the upgrade pop-up),
// the pop-up's buttons, "Home" and the header in each language.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "frontend/level_selection.h"
#include "frontend_fixture.h"
#include "platform/ui.h"
#include "state/keys.h"

namespace mr::game {
namespace {

using frontend_test::FrontEnd;

constexpr int kButtons = 30;
constexpr const char* kLocked = "ui/level_locked.png";

void open_list(FrontEnd& fe) {
    fe.boot(scene_names::kLevelSelection);
    fe.frames(1);
}

std::string button(int level) {
    return "LevelBtn" + std::to_string(level);
}

// The levels whose button does not show the lock.
int unlocked_buttons(FrontEnd& fe) {
    int n = 0;
    for (int level = 1; level <= kButtons; ++level) {
        const Image* b = fe.component<Image>(button(level));
        EXPECT_NE(b, nullptr) << level;
        if (b && b->picture != kLocked) ++n;
    }
    return n;
}

std::size_t clicks(FrontEnd& fe) {
    std::size_t n = 0;
    for (const OneShot& s : fe.component<AudioSource>("LevelSelection")->one_shots())
        n += s.clip == "click";
    return n;
}

TEST(LevelSelectionTest, LocksAndPreselectionFollowTheUnlockedLevels) {
    struct Case {
        const char* name;
        std::optional<int> unlocked;  ///< nullopt: never written
        int open_buttons;
        int preselected;
        bool logged;
    };
    const std::vector<Case> cases{
        {"fresh player", std::nullopt, 1, 1, false},
        {"three levels", 3, 3, 3, false},
        {"every level", 30, 30, 30, false},
        // Clearing level 30 makes it 31: the last button is preselected, no level 31.
        {"after the last level", 31, 30, 30, false},
        {"none unlocked", 0, 1, 1, true},
        {"a negative count", -4, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrontEnd fe;
        if (c.unlocked) fe.prefs().set_int(keys::kUnlockedLevels, *c.unlocked);
        fe.prefs().set_int(keys::kSelectedLevel, 17);
        open_list(fe);
        EXPECT_EQ(unlocked_buttons(fe), c.open_buttons);
        EXPECT_EQ(fe.prefs().get_int(keys::kSelectedLevel), c.preselected);
        // The unlocked count stays as written (the level complete screen owns it).
        EXPECT_EQ(fe.prefs().get_int(keys::kUnlockedLevels), c.unlocked.value_or(1));
        EXPECT_EQ(fe.game().log().contains("\"UnlockedLevels\" holds"), c.logged)
            << fe.error_lines();
    }
}

TEST(LevelSelectionTest, AnUnlockedLevelOpensTheGarageALockedOneDoesNothing) {
    FrontEnd fe;
    fe.prefs().set_int(keys::kUnlockedLevels, 3);
    open_list(fe);
    fe.press(button(4));
    fe.frames(2);
    EXPECT_EQ(fe.scene(), "LevelSelection");
    EXPECT_EQ(fe.prefs().get_int(keys::kSelectedLevel), 3);
    EXPECT_EQ(clicks(fe), 0u);
    fe.press(button(2));
    fe.frames(1);
    EXPECT_EQ(fe.scene(), "BusSelection");
    EXPECT_EQ(fe.prefs().get_int(keys::kSelectedLevel), 2);
}

TEST(LevelSelectionTest, TheUpgradePopUpHoldsBackTheLevelsUntilItIsClosed) {
    FrontEnd fe;
    fe.prefs().set_int(keys::kUnlockedLevels, 5);
    open_list(fe);
    EXPECT_FALSE(fe.shown("UpgradePopup"));
    fe.press("GarageButton");
    ASSERT_TRUE(fe.shown("UpgradePopup"));

    // The level beneath cannot be reached by the pointer, nor by its handler.
    fe.game().find("LevelSelection")->get_component<LevelSelection>()->OpenLevel(button(2));
    fe.frames(1);
    EXPECT_EQ(fe.scene(), "LevelSelection");
    EXPECT_EQ(fe.prefs().get_int(keys::kSelectedLevel), 5);

    // "UPClose" alone only clicks; the close button also hides the pop-up.
    const std::size_t before = clicks(fe);
    fe.game().find("LevelSelection")->get_component<LevelSelection>()->LevelFunctions("UPClose");
    EXPECT_TRUE(fe.shown("UpgradePopup"));
    EXPECT_EQ(clicks(fe), before + 1);
    fe.press("UPClose");
    EXPECT_FALSE(fe.shown("UpgradePopup"));
    EXPECT_EQ(clicks(fe), before + 2);

    fe.press(button(2));
    fe.frames(1);
    EXPECT_EQ(fe.scene(), "BusSelection");
    EXPECT_EQ(fe.prefs().get_int(keys::kSelectedLevel), 2);
}

TEST(LevelSelectionTest, UpgradeOpensTheGarageAtOnceAndHomeLeadsToTheMenu) {
    {
        FrontEnd fe;
        open_list(fe);
        fe.press("GarageButton");
        fe.press("Upgrade");
        fe.frames(1);
        EXPECT_EQ(fe.scene(), "BusSelection");
    }
    FrontEnd fe;
    open_list(fe);
    fe.press("Home");
    EXPECT_EQ(clicks(fe), 1u);
    EXPECT_EQ(fe.scene(), "LevelSelection");
    EXPECT_TRUE(fe.run_until_scene("Menu", 1.0));
    EXPECT_EQ(fe.errors(), 0u) << fe.error_lines();
}

TEST(LevelSelectionTest, TheHeaderSpeaksTheSelectedLanguage) {
    struct Case {
        int language;
        const char* text;
        int font_size;
        bool wide_plate;
    };
    const std::vector<Case> cases{
        {0, "Select level", 50, true},
        {1, "Select level", 50, false},
        {2, "اختار مستوى", 50, true},
        {3, "選択レベル", 55, true},
        {6, "Stufe auswählen", 35, true},
        {7, "Selezionare Livello", 30, true},
        // Swedish keeps the scene's size.
        {9, "Välj Nivå", 50, true},
        {10, "kiezen  Niveau", 40, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        FrontEnd fe;
        fe.prefs().set_int(keys::kSelectedLanguage, c.language);
        open_list(fe);
        EXPECT_EQ(fe.text("StoreText"), c.text);
        EXPECT_EQ(fe.component<Label>("StoreText")->font_size, c.font_size);
        EXPECT_EQ(fe.shown("StoreHeaderForLang"), c.wide_plate);
        EXPECT_EQ(fe.errors(), 0u) << fe.error_lines();
    }
}

}  // namespace
}  // namespace mr::game
