// The level complete page with the real ad half of the service object: a watched video
// pays its 500 coins, shows them in the totals and turns to the results page; one closed
// early pays nothing.

#include <gtest/gtest.h>

#include "results/results_fixture.h"
#include "services/ads/ad_manager.h"
#include "services/main_thread.h"
#include "services/server_data_handler.h"
#include "services/service_state.h"

namespace mr::game::results_test {
namespace {

TEST(LevelCompleteAds, AWatchedVideoPaysItsCoinsAndAClosedOneNothing) {
    for (const AdOutcome outcome : {AdOutcome::Watched, AdOutcome::Closed}) {
        SCOPED_TRACE(outcome == AdOutcome::Watched ? "watched" : "closed");
        ResultScreen rs;
        rs.open({});
        GameObject& pm = rs.game().create_object(std::string(kPluginManager));
        pm.dont_destroy_on_load();
        auto& sdh = pm.add_component<ServerDataHandler>();
        BaseData d;
        d.RewardVideoAds = std::vector<ADS>{ADS::VUNGLE};
        sdh.BaseData = d;
        pm.add_component<MainThread>();
        auto& ads = pm.add_component<AdManager>();
        pm.add_component<BridgeManager_Quillon>();
        rs.game().shared<ServiceConnectivity>().isInternetAvailable = true;
        ScriptedAdSdk& vungle = ad_networks(rs.game()).scripted(ADS::VUNGLE);
        vungle.set_script(AdKind::Rewarded, {ScriptedAdSdk::Answer::Fill});
        vungle.set_video_outcome(outcome);
        rs.fe().frames(1);
        ads.RequestRewardedVideoAd();
        rs.fe().frames(2);
        const int before = rs.get("TotalCoins");
        rs.fe().run_for(0.8);
        rs.fe().press("WatchVideo");
        rs.fe().frames(5);
        const bool watched = outcome == AdOutcome::Watched;
        EXPECT_EQ(rs.get("TotalCoins"), before + (watched ? 500 : 0));
        EXPECT_EQ(rs.fe().shown("LevelCompletPage"), watched);
        // The totals on the results page are the balance, the video's coins included.
        for (const char* total : {"TotalScoreAch", "TotalScoreAch1"}) {
            GameObject* o = rs.game().find_any(total);
            ASSERT_NE(o, nullptr) << total;
            EXPECT_EQ(o->get_component<Label>()->text, std::to_string(before + (watched ? 500 : 0)))
                << total;
        }
    }
}

}  // namespace
}  // namespace mr::game::results_test
