// The runner's ad commands: scripting a network's answers and how videos end, the reward
// they lead to, and a "native" trace line for every request and show a stand-in receives.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app/headless/runner.h"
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
    game::register_game(g);
    g.scenes().registry().add("Street", [](Game& game) {
        GameObject& pm = game.create_object("PluginManager");
        pm.dont_destroy_on_load();
        auto& sdh = pm.add_component<game::ServerDataHandler>();
        game::BaseData d;
        d.RewardVideoAds = std::vector<game::ADS>{game::ADS::VUNGLE};
        d.RewardedAdsShowingType = game::ADSHOWINGTYPE::NORMAL;
        sdh.BaseData = d;
        pm.add_component<game::MainThread>();
        pm.add_component<game::AdManager>();
        pm.add_component<game::BridgeManager_Quillon>();
    });
}

class AdCommands : public ::testing::Test {
protected:
    AdCommands() {
        dir = fs::temp_directory_path() /
              ("mr-ads-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~AdCommands() override { fs::remove_all(dir); }

    int run(const std::string& script, fs::path trace = {}) {
        RunOptions o;
        o.data_dir = dir / "data";
        o.trace = std::move(trace);
        o.echo_log = false;
        o.scene = "Street";
        Runner r(o, setup);
        err.str("");
        return r.run_script(script, out, err);
    }
    fs::path dir;
    std::ostringstream out, err;
};

TEST_F(AdCommands, AWatchedVideoPaysAndAClosedOneDoesNot) {
    const fs::path trace = dir / "trace.jsonl";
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
    std::ifstream in(trace);
    std::string line;
    std::vector<std::string> calls;
    while (std::getline(in, line)) {
        const auto j = nlohmann::json::parse(line);
        if (j["kind"] == "native" && j["method"] == "ad")
            calls.push_back(j["arguments"][0].get<std::string>() + " " +
                            j["arguments"][1].get<std::string>());
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"VUNGLE load rewarded", "VUNGLE show rewarded",
                                               "VUNGLE show rewarded"}));
}

TEST_F(AdCommands, BadArgumentsAreRefused) {
    for (const char* bad :
         {"ads NOPE rewarded fill\n", "ads VUNGLE banner fill\n", "ads VUNGLE rewarded maybe\n",
          "ads VUNGLE rewarded nofill x\n", "ad-video half\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_NE(run(bad), 0);
    }
}

}  // namespace
}  // namespace mr::headless
