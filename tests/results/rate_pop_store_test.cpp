// The rate prompt of the level complete screen with the game's own service object: three
// stars open the game's store page through RateUS and go on to the level list a second
// later; two go on at once and open nothing. And the rate and share dialogs the screen
// asks the service object for when its results page shows.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/app_services.h"
#include "results_fixture.h"

namespace mr::game {
namespace {

using results_test::ResultScreen;

const std::vector<std::string>& opened(ResultScreen& rs) {
    return static_cast<LocalAppServices&>(rs.game().app()).opened_urls();
}

TEST(RatePopStoreTest, ThreeStarsOpenTheStorePageThroughTheServiceObject) {
    struct Case {
        int stars;
        bool store;
    };
    for (const Case c : {Case{3, true}, Case{5, true}, Case{2, false}}) {
        SCOPED_TRACE(c.stars);
        ResultScreen rs;
        rs.open({.selected = 1, .unlocked = 1, .puzzle_count = 1}, true, true);
        ASSERT_EQ(rs.get(keys::kUnlockedLevels), 2);
        rs.to_results_page();
        rs.fe().press("Next");
        ASSERT_TRUE(rs.fe().shown("RatePop"));
        rs.fe().press("RateStar" + std::to_string(c.stars));
        rs.fe().press("RateOK");
        if (c.store) {
            EXPECT_EQ(opened(rs),
                      std::vector<std::string>{"market://details?id=com.morningroute.game"});
            rs.fe().run_for(0.9);
            EXPECT_EQ(rs.fe().scene(), scene_names::kLevelComplete);
            rs.fe().run_for(0.2);
        } else {
            EXPECT_TRUE(opened(rs).empty());
            rs.fe().frames(1);
        }
        EXPECT_EQ(rs.fe().scene(), scene_names::kLevelSelection);
        // The service object here is only PluginManager (no probe, no ad layer).
        EXPECT_EQ(rs.fe().error_lines().find("RateUS"), std::string::npos) << rs.fe().error_lines();
    }
}

TEST(RatePopStoreTest, TheResultsPageAsksForTheRateAndShareDialogsOfTheLevel) {
    struct Case {
        const char* name;
        results_test::Progress progress;
        std::vector<std::string> asked;
    };
    const Case cases[] = {
        {"a replay of level 7",
         {.selected = 7, .unlocked = 9},
         {"ShowRatePopUp", "ShowSharePopUp"}},
        // "Next" opens the rate prompt on this visit: no second way of asking for a rating.
        {"the first clear of level 1", {.selected = 1, .unlocked = 1}, {"ShowSharePopUp"}},
        {"after the tutorial", {.intro_done = 0, .selected = 1, .unlocked = 1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResultScreen rs;
        rs.open(c.progress, true);
        rs.to_results_page();
        std::vector<std::string> asked;
        for (const auto& [op, arg] : rs.services()->calls) {
            if (op != "ShowRatePopUp" && op != "ShowSharePopUp") continue;
            asked.push_back(op);
            EXPECT_EQ(value_int(arg), *c.progress.selected);
        }
        EXPECT_EQ(asked, c.asked);
        // Once per visit.
        ASSERT_TRUE(rs.game().find("LevelComplete")->send_message("ClickNoThanks"));
        EXPECT_EQ(rs.services()->count("ShowSharePopUp"), c.asked.empty() ? 0u : 1u);
    }
}

}  // namespace
}  // namespace mr::game
