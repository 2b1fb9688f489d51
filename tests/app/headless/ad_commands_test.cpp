// The runner's ad commands: scripting a network's answers and how videos end, the reward
// they lead to, and a "native" trace line for every request and show a stand-in receives.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/headless/runner.h"
#include "app/headless/script_fixture.h"
#include "platform/game.h"
#include "scenes/game_setup.h"
#include "services/ads/ad_manager.h"
#include "services/main_thread.h"
#include "services/server_data_handler.h"

namespace mr::headless {
namespace {

namespace fs = std::filesystem;

// A street with the service object's ad half; videos come from Vungle.
void setup(Game& g) {
    // Runs text scripts against a small "Street" scene to check how ad requests, shows and rewards
    // play out. Both setup functions register the game and build one PluginManager object, whose
    // methods the scripts reach with "call". AdCommands tests script the network's answers and the
    // video's ending themselves, while AdsDemo tests turn on the demonstration panel and press its
    // buttons. Results are read from the script's exit status and, in some tests, from the trace
    // file, which ad_calls() reduces to an ordered list.
    game::register_game(g);
    g.scenes().registry().add("Street", [](Game& game) {
        GameObject& pm = game.create_object("PluginManager");
        pm.dont_destroy_on_load();
        auto& sdh = pm.add_component<game::ServerDataHandler>();
        game::BaseData d;
        // One network in the list, so a request has no second one to fall back on when VUNGLE is
        // told not to fill.
        d.RewardVideoAds = std::vector<game::ADS>{game::ADS::VUNGLE};
        d.RewardedAdsShowingType = game::ADSHOWINGTYPE::NORMAL;
        sdh.BaseData = d;
        pm.add_component<game::MainThread>();
        pm.add_component<game::AdManager>();
        pm.add_component<game::BridgeManager_Quillon>();
    });
}

// The stand-ins' calls in a trace file: "NETWORK CALL", in order.
std::vector<std::string> ad_calls(const fs::path& trace) {
    std::ifstream in(trace);
    std::string line;
    std::vector<std::string> calls;
    // The trace holds one JSON object per line, so each line is parsed on its own. Lines of other
    // kinds are passed over.
    while (std::getline(in, line)) {
        const auto j = nlohmann::json::parse(line);
        if (j["kind"] == "native" && j["method"] == "ad")
            calls.push_back(j["arguments"][0].get<std::string>() + " " +
                            j["arguments"][1].get<std::string>());
    }
    // A trace that could not be opened also ends up here, as an empty list, so comparing with a
    // non-empty list fails instead of passing unnoticed.
    return calls;
}

class AdCommands : public ScriptFixture {
protected:
    AdCommands() : ScriptFixture("Street", nullptr, setup) {}
    int run(const std::string& script, fs::path trace = {}) {
        return run_fresh(script, std::move(trace));
    }
};

TEST_F(AdCommands, AWatchedVideoPaysAndAClosedOneDoesNot) {
    const fs::path trace = dir / "trace.jsonl";
    // The first show comes while the network has nothing to give and only logs a message. After
    // the fill, the watched video pays 500. The closed one must leave the total at 500, where a
    // second payment would make it 1000.
    EXPECT_EQ(run("online\n"
                  "frames 1\n"
                  "ads VUNGLE rewarded nofill 2\n"
                  "call PluginManager RequestRewardedVideoAd\n"
                  "frames 5\n"
                  "call PluginManager ShowRewardedVideoAd 0\n"
                  "expect-log No Ads please try later...\n"
                  "ads VUNGLE rewarded fill\n"
                  "call PluginManager RequestRewardedVideoAd\n"
                  "frames 2\n"
                  "ad-video watched\n"
                  "call PluginManager ShowRewardedVideoAd 0\n"
                  "frames 4\n"
                  "expect-log On Rewarded Video Finished:::Revive\n"
                  "expect-int TotalCoins 500\n"
                  "ad-video closed\n"
                  "call PluginManager ShowRewardedVideoAd 0\n"
                  "frames 4\n"
                  "expect-int TotalCoins 500\n",
                  trace),
              0)
        << err.str();
    // The script asks to show three times but only two shows are listed: the one without an ad
    // never reaches the network. The closed video is listed, since it did start.
    EXPECT_EQ(ad_calls(trace),
              (std::vector<std::string>{"VUNGLE load rewarded", "VUNGLE show rewarded",
                                        "VUNGLE show rewarded"}));
}

TEST_F(AdCommands, BadArgumentsAreRefused) {
    // Each script has one wrong part, in turn: the network, the ad kind, the answer, the no-fill
    // count and the way a video ends.
    for (const char* bad :
         {"ads NOPE rewarded fill\n", "ads VUNGLE banner fill\n", "ads VUNGLE rewarded maybe\n",
          "ads VUNGLE rewarded nofill x\n", "ad-video half\n"}) {
        SCOPED_TRACE(bad);
        // Only the exit status is checked, so the wording of the error messages is free to change.
        EXPECT_NE(run(bad), 0);
    }
}

}  // namespace
}  // namespace mr::headless

namespace mr::headless {
namespace {

// A street with the service object's ad half; interstitials and videos from Vungle.
void demo_setup(Game& g) {
    game::register_game(g);
    g.scenes().registry().add("Street", [](Game& game) {
        GameObject& pm = game.create_object("PluginManager");
        pm.dont_destroy_on_load();
        auto& sdh = pm.add_component<game::ServerDataHandler>();
        game::BaseData d;
        // Unlike the first setup, this one also lists a network for interstitials, which the panel
        // test requests.
        d.InterstitialAds = std::vector<game::ADS>{game::ADS::VUNGLE};
        d.RewardVideoAds = std::vector<game::ADS>{game::ADS::VUNGLE};
        d.InterstitialAdsShowingType = game::ADSHOWINGTYPE::NORMAL;
        d.RewardedAdsShowingType = game::ADSHOWINGTYPE::NORMAL;
        sdh.BaseData = d;
        pm.add_component<game::MainThread>();
        pm.add_component<game::AdManager>();
        pm.add_component<game::BridgeManager_Quillon>();
    });
}

// --ads-demo: the networks fill after a short load and show the demonstration panel, which
// scripts press like any other screen.
class AdsDemo : public ScriptFixture {
protected:
    AdsDemo() : ScriptFixture("Street", nullptr, demo_setup) {
        // The base constructor has already run by the time this hook can be set, so restart() has
        // to follow for the demo option to take effect.
        more_options = [](RunOptions& o) { o.ads_demo = true; };
        restart();
    }
};

TEST_F(AdsDemo, AnInterstitialShowsThePanelUntilItIsClosed) {
    const fs::path trace = dir / "trace.jsonl";
    // The first show comes one second after the request, too early, and must do nothing. After
    // another 1.5 seconds the ad is ready and the panel opens. AdDemoSeconds stays hidden for an
    // interstitial, while the video test expects it to be visible.
    EXPECT_EQ(run_fresh("online\n"
                        "frames 1\n"
                        "call PluginManager RequestInterstitial\n"
                        "wait 1\n"
                        "call PluginManager ShowInterstialAd\n"
                        "frames 2\n"
                        "expect-no-log \"interstitial shown\"\n"  // still loading: nothing shown
                        "call PluginManager RequestInterstitial\n"
                        "wait 1.5\n"
                        "call PluginManager ShowInterstialAd\n"
                        "frames 2\n"
                        "expect-active AdDemo\n"
                        "expect-label AdDemoNetwork \"Served by VUNGLE\"\n"
                        "expect-label AdDemoTitle Advertisement\n"
                        "expect-inactive AdDemoSeconds\n"
                        "press AdDemoClose\n"
                        "frames 2\n"
                        "expect-inactive AdDemo\n",
                        trace),
              0)
        << err.str();
    // Two requests give one load, because the second arrives while the first is still loading. The
    // early show leaves no entry either.
    EXPECT_EQ(ad_calls(trace),
              (std::vector<std::string>{"VUNGLE load interstitial", "VUNGLE show interstitial"}));
}

TEST_F(AdsDemo, AVideoPaysWhenWatchedToTheEndAndNotWhenClosedEarly) {
    // The first video is closed after about two seconds, so TotalCoins must be missing altogether,
    // not merely 0. The second runs for 5.2 seconds, long enough for the counter to reach 0, and
    // closing it then pays 500. The script makes no second request, so the next video has to be
    // loaded without one. With SelectedLanguage at 4 the title is "Publicité"; the interstitial
    // test leaves the setting alone and expects "Advertisement".
    EXPECT_EQ(run("online\n"
                  "set SelectedLanguage 4\n"
                  "frames 1\n"
                  "call PluginManager RequestRewardedVideoAd\n"
                  "wait 2\n"
                  "call PluginManager ShowRewardedVideoAd 0\n"
                  "frames 2\n"
                  "expect-active AdDemo\n"
                  "expect-active AdDemoSeconds\n"
                  "expect-label AdDemoTitle Publicité\n"
                  "wait 2\n"
                  "press AdDemoClose\n"
                  "frames 3\n"
                  "expect-inactive AdDemo\n"
                  "expect-missing TotalCoins\n"
                  "expect-no-log \"On Rewarded Video Finished\"\n"
                  "wait 2\n"
                  "call PluginManager ShowRewardedVideoAd 0\n"
                  "frames 2\n"
                  "expect-active AdDemo\n"
                  "wait 5.2\n"
                  "expect-label AdDemoSeconds 0\n"
                  "press AdDemoClose\n"
                  "frames 3\n"
                  "expect-log On Rewarded Video Finished:::Revive\n"
                  "expect-int TotalCoins 500\n"),
              0)
        << err.str();
}

}  // namespace
}  // namespace mr::headless
