// The result pages' interstitial: asked for 0.2 s of scaled time after the page shows
// (not while the game stands still, not for a page hidden before then), again each time it
// shows, and skipped without a service object.

#include "results/adsto_show_lf_and_lc.h"

#include <gtest/gtest.h>

#include "results_fixture.h"

namespace mr::game {
namespace {

using results_test::ResultScreen;
using results_test::ServiceStandIn;

constexpr double kFrame = 1.0 / 60.0;

class PageAdTest : public ::testing::Test {
protected:
    // Setup is done here and not in a constructor because ASSERT_TRUE returns from the function it
    // is in, which a constructor doesn't allow.
    void SetUp() override {
        GameConfig c;
        c.echo_log = false;
        game_ = std::make_unique<Game>(std::move(c));
        game_->scenes().registry().add("Street", [](Game&) {});
        ASSERT_TRUE(game_->boot("Street"));
        GameObject& service = game_->create_object("PluginManager");
        services_ = &service.add_component<ServiceStandIn>();
        page_ = &game_->create_object("Page");
        // Hidden before the component is added, so the first showing happens in the test and not
        // during setup.
        page_->set_active(false);
        page_->add_component<AdstoShowLFandLC>();
        run_for(0.5);
    }
    void run_for(double seconds) {
        // The small margin keeps rounding in the summed time from adding a frame: 0.15 s is meant
        // to be 9 frames.
        for (double t = 0; t < seconds - 1e-9; t += kFrame) game_->frame(kFrame);
    }
    std::size_t ads() const { return services_->count("ShowInterstialAd"); }

    std::unique_ptr<Game> game_;
    ServiceStandIn* services_ = nullptr;
    GameObject* page_ = nullptr;
};

// The checks fall at about 0.15 s and 0.25 s, on either side of the 0.2 s delay. The further
// second shows that one showing asks only once.
TEST_F(PageAdTest, AsksForAnInterstitialAFifthOfASecondAfterEachShowing) {
    page_->set_active(true);
    run_for(0.15);
    EXPECT_EQ(ads(), 0u);
    run_for(0.1);
    EXPECT_EQ(ads(), 1u);
    run_for(1.0);
    EXPECT_EQ(ads(), 1u);
    page_->set_active(false);
    run_for(0.1);
    page_->set_active(true);
    run_for(0.25);
    EXPECT_EQ(ads(), 2u);
}

TEST_F(PageAdTest, WaitsWhileTheGameStandsStill) {
    // With a time scale of 0, two seconds of frames add nothing to the scaled wait, so the full
    // delay is still ahead when the scale returns to 1.
    game_->time().set_time_scale(0);
    page_->set_active(true);
    run_for(2.0);
    EXPECT_EQ(ads(), 0u);
    game_->time().set_time_scale(1);
    run_for(0.25);
    EXPECT_EQ(ads(), 1u);
}

TEST_F(PageAdTest, APageHiddenBeforeTheAdAsksForNothing) {
    page_->set_active(true);
    run_for(0.1);
    page_->set_active(false);
    run_for(1.0);
    EXPECT_EQ(ads(), 0u);
}

TEST(LevelCompleteAdTest, TheScreenAsksForOneInterstitialAsItOpens) {
    ResultScreen rs;
    rs.open({}, true);
    ASSERT_NE(rs.services(), nullptr);
    rs.fe().run_for(0.1);
    EXPECT_EQ(rs.services()->count("ShowInterstialAd"), 0u);
    rs.fe().run_for(0.15);
    EXPECT_EQ(rs.services()->count("ShowInterstialAd"), 1u);
    // Turning to the results page must not count as another showing, so the total stays at one.
    rs.to_results_page();
    rs.fe().run_for(1.0);
    EXPECT_EQ(rs.services()->count("ShowInterstialAd"), 1u);
}

}  // namespace
}  // namespace mr::game
