// The rate prompt: the stars light up to the one chosen (also lower again), OK leads to
// the level list at once below three stars, by way of the store page with the service
// object from three on, and at once without one; one answer per showing.

#include <gtest/gtest.h>

#include <string>

#include "results/rate_pop.h"
#include "results_fixture.h"

namespace mr::game {
namespace {

using results_test::ResultScreen;

// Opens the prompt the way a player reaches it: a replay while two levels are unlocked,
// the offer declined, "Next".
void open_prompt(ResultScreen& rs, bool with_services) {
    rs.open({.selected = 1, .unlocked = 2, .puzzle_count = 3}, with_services);
    rs.to_results_page();
    rs.fe().press("Next");
    ASSERT_TRUE(rs.fe().shown("RatePop"));
}

int lit(ResultScreen& rs) {
    int n = 0;
    for (int i = 1; i <= 5; ++i) n += rs.fe().shown("RateStar" + std::to_string(i) + "Lit");
    return n;
}

TEST(RatePopTest, StarsLightUpToTheOneChosen) {
    ResultScreen rs;
    open_prompt(rs, false);
    EXPECT_EQ(lit(rs), 0);
    auto* pop = rs.fe().component<RatePop>("RatePop");
    ASSERT_NE(pop, nullptr);
    for (const int star : {4, 2, 5, 1}) {
        rs.fe().press("RateStar" + std::to_string(star));
        EXPECT_EQ(lit(rs), star);
        EXPECT_TRUE(rs.fe().shown("RateStar" + std::to_string(star) + "Lit"));
        EXPECT_EQ(pop->selectedStars, star);
    }
    // A number past the stars (a call by name) lights them all, logged.
    pop->SelectStar(9);
    EXPECT_EQ(lit(rs), 5);
    EXPECT_EQ(pop->selectedStars, 5);
    EXPECT_GT(rs.fe().errors(), 0u);
}

TEST(RatePopTest, OkLeadsToTheLevelListByWayOfTheStoreFromThreeStars) {
    struct Case {
        const char* name;
        int stars;
        bool with_services;
        bool store_page;
        bool at_once;
    };
    const Case cases[] = {
        {"no star", 0, true, false, true},
        {"two stars", 2, true, false, true},
        {"three stars", 3, true, true, false},
        {"five stars", 5, true, true, false},
        {"two stars, no service object", 2, false, false, true},
        // Nothing to open the store page with: on to the level list rather than a page
        // that never closes.
        {"three stars, no service object", 3, false, false, true},
        {"five stars, no service object", 5, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResultScreen rs;
        open_prompt(rs, c.with_services);
        if (c.stars > 0) rs.fe().press("RateStar" + std::to_string(c.stars));
        rs.fe().press("RateOK");
        if (!c.at_once) {
            // The store page opens; the prompt goes on a second later.
            EXPECT_EQ(rs.fe().scene(), scene_names::kLevelComplete);
            rs.fe().press("RateOK");  // a second tap is no second answer
            rs.fe().run_for(0.9);
            EXPECT_EQ(rs.fe().scene(), scene_names::kLevelComplete);
            rs.fe().run_for(0.2);
        }
        EXPECT_EQ(rs.fe().scene(), scene_names::kLevelSelection);
        if (c.with_services) {
            EXPECT_EQ(rs.services()->count("RateUS"), c.store_page ? 1u : 0u);
        }
        // The way to the level list is counted once.
        EXPECT_EQ(rs.get(keys::kCountForPuzzle), 4);
        EXPECT_TRUE(rs.game().log().contains("Third"));
    }
}

}  // namespace
}  // namespace mr::game
