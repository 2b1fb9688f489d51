// The rating panel: taps only raise the rating, one to three stars offer "Thank you" and
// four or five "Rate"; every showing starts afresh; star names that are no index of the
// panel's stars are ignored; either button closes the panel and keeps the answer in
// "GameData.dat" at once, with one "Star_Rating" report, loading the record first when
// nothing loaded it.

#include "services/rate_pop_up.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/component_types.h"
#include "services/social_fixture.h"

namespace mr::game {
namespace {

using services_test::SocialTest;

class RatePopUpTest : public SocialTest {
protected:
    void SetUp() override {
        SocialTest::SetUp();
        ASSERT_TRUE(SceneFileLoader(*game_).load_file("prefabs/rate_panel.json"));
        frames(1);
        // The menu's star button shows the panel by name, as here.
        GameObject* root = game_->find_any("RatePopUpQuillon");
        ASSERT_NE(root, nullptr);
        ASSERT_TRUE(root->send_message("Show"));
        frames(2);
        ASSERT_TRUE(shown("RatePopUpQuillon"));
        panel_ = RatePopUp_Quillon::Instance(*game_);
        ASSERT_EQ(panel_, root->get_component<RatePopUp_Quillon>());
    }
    int lit() const {
        int n = 0;
        for (int i = 0; i < 5; ++i) n += shown("StarLit" + std::to_string(i));
        return n;
    }
    RatePopUp_Quillon* panel_ = nullptr;
};

TEST_F(RatePopUpTest, TapsOnlyRaiseTheRatingAndPickTheButton) {
    struct Case {
        const char* name;
        std::vector<const char*> taps;
        int stars;
        bool rate;  // the rate button, else the thank-you button
    };
    const Case cases[] = {
        {"fifth then second", {"4", "1"}, 5, true},
        {"third then fourth", {"2", "3"}, 4, true},
        {"first", {"0"}, 1, false},
        {"third then first", {"2", "0"}, 3, false},
        {"fourth", {"3"}, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        EXPECT_EQ(lit(), 0);
        EXPECT_FALSE(shown("RatePanelRate"));
        EXPECT_FALSE(shown("RatePanelThankYou"));
        for (const char* tap : c.taps) press(tap);
        EXPECT_EQ(panel_->selectedStars, c.stars);
        EXPECT_EQ(lit(), c.stars);
        EXPECT_EQ(shown("RatePanelRate"), c.rate);
        EXPECT_EQ(shown("RatePanelThankYou"), !c.rate);
    }
}

TEST_F(RatePopUpTest, ThirdStarThanksThenTheFourthOffersTheStore) {
    press("2");
    EXPECT_TRUE(shown("RatePanelThankYou"));
    EXPECT_FALSE(shown("RatePanelRate"));
    press("3");
    EXPECT_FALSE(shown("RatePanelThankYou"));
    EXPECT_TRUE(shown("RatePanelRate"));
}

TEST_F(RatePopUpTest, EveryShowingStartsAfresh) {
    press("4");
    ASSERT_EQ(lit(), 5);
    press("RatePanelClose");
    EXPECT_FALSE(shown("RatePopUpQuillon"));
    panel_->Show();
    frames(1);
    EXPECT_EQ(lit(), 0);
    EXPECT_EQ(panel_->selectedStars, 0);
    EXPECT_FALSE(shown("RatePanelRate"));
    // A lower rating counts again after the reset.
    press("1");
    EXPECT_EQ(lit(), 2);
    EXPECT_TRUE(shown("RatePanelThankYou"));
}

TEST_F(RatePopUpTest, OnlyADecimalIndexOfTheStarsIsAStar) {
    struct Case {
        const char* name;
        std::optional<int> index;
    };
    const Case cases[] = {
        {"0", 0},
        {"4", 4},
        {"5", std::nullopt},
        {"-1", std::nullopt},
        {"1a", std::nullopt},
        {"", std::nullopt},
        {"+1", std::nullopt},
        {" 1", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"Star", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(panel_->star_index(c.name), c.index);
    }
    // A star button whose name is no index does nothing (and throws nothing).
    game_->find("3")->set_name("9");
    press("9");
    EXPECT_EQ(panel_->selectedStars, 0);
    EXPECT_EQ(lit(), 0);
    EXPECT_EQ(services_test::errors_containing(log(), "is no star of the panel"), 1);
    panel_->TapStar(7);
    EXPECT_EQ(panel_->selectedStars, 0);
}

TEST_F(RatePopUpTest, EitherButtonKeepsTheAnswerAtOnceWithOneReport) {
    struct Case {
        const char* name;
        const char* star;
        const char* button;
        bool store;
        bool record_loaded;
    };
    const Case cases[] = {
        {"rate", "4", "RatePanelRate", true, true},
        {"thank you", "0", "RatePanelThankYou", false, true},
        // Nothing loaded the record yet: it is loaded, then written with the answer.
        {"rate, record not loaded", "4", "RatePanelRate", true, false},
        {"thank you, record not loaded", "1", "RatePanelThankYou", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ASSERT_TRUE(saved_record().has_value());
        EXPECT_FALSE(saved_record()->isRated);
        if (!c.record_loaded) data_->GameData.reset();
        press(c.star);
        press(c.button);
        EXPECT_FALSE(shown("RatePopUpQuillon"));
        ASSERT_TRUE(data_->GameData.has_value());
        EXPECT_TRUE(data_->GameData->isRated);
        const std::optional<GameData> on_disk = saved_record();
        ASSERT_TRUE(on_disk.has_value());
        EXPECT_TRUE(on_disk->isRated);
        EXPECT_EQ(reports("Star_Rating"), 1);
        EXPECT_EQ(opened(),
                  c.store ? std::vector<std::string>{"market://details?id=com.morningroute.game"}
                          : std::vector<std::string>{});
    }
}

TEST_F(RatePopUpTest, OnceAnsweredTheRateDialogNeverShowsAgain) {
    server_->BaseData->RatePopUp.isEnabled = true;
    server_->BaseData->RatePopUp.levelNumbers = {7};
    plugin_->ShowRatePopUp(7);
    ASSERT_EQ(dialogs().size(), 1u);
    lib_->answer("AlertCallback", "no");
    frames(2);
    press("2");
    press("RatePanelThankYou");
    plugin_->ShowRatePopUp(7);
    EXPECT_EQ(dialogs().size(), 1u);
}

}  // namespace
}  // namespace mr::game
