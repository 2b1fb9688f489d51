// Interstitials and rewarded videos on the service object, over scripted networks: the
// reward path, the messages when nothing can be shown, answers from other threads, the
// coin balance's bounds and the interstitial rules for children.

#include "services/ads/ad_manager.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <thread>

#include "platform/game.h"
#include "services/main_thread.h"
#include "services/server_data_handler.h"
#include "services/service_state.h"
#include "services/services_fixture.h"
#include "state/keys.h"

namespace mr::game {
namespace {

using enum ADS;
using services_test::logged;
using Answer = ScriptedAdSdk::Answer;

// A service object with the ad components, online, in an ordinary level.
struct AdsWorld {
    // A world starts online, in Level3, with no coins set. Scenes are registered before the load,
    // and the service object is marked to survive loads because `sdh` and `ads` are raw pointers
    // into it that the tests go on using after changing scenes.
    AdsWorld() : game(services_test::quiet_config()) {
        game.scenes().registry().add("Level3", [](Game&) {});
        game.scenes().registry().add("Level1", [](Game&) {});
        game.scenes().registry().add(std::string(scene_names::kIntroLevel), [](Game&) {});
        GameObject& o = game.create_object("PluginManager");
        o.dont_destroy_on_load();
        sdh = &o.add_component<ServerDataHandler>();
        o.add_component<MainThread>();
        ads = &o.add_component<AdManager>();
        o.add_component<BridgeManager_Quillon>();
        BaseData d;
        d.InterstitialAds = std::vector<ADS>{VUNGLE, VIDEOADS, ADMOB};
        d.RewardVideoAds = std::vector<ADS>{VUNGLE, ADMOB};
        d.InterstitialAdsShowingType = ADSHOWINGTYPE::ROTATIONAL;
        d.RewardedAdsShowingType = ADSHOWINGTYPE::NORMAL;
        // With no delay the interval rule cannot hold back an interstitial, so a test of that rule
        // has to set its own value.
        d.AdsDelay.AdToAdDelay = 0;
        sdh->BaseData = d;
        game.shared<ServiceConnectivity>().isInternetAvailable = true;
        game.scenes().load("Level3");
        frames(2);
    }
    void frames(int n) {
        // A frame is 1/60 s, so the usual waits of 2 to 6 frames cover at most 0.1 s of game time:
        // enough for queued answers, far too little for an interval in seconds.
        for (int i = 0; i < n; ++i) game.frame(1.0 / 60);
    }
    ScriptedAdSdk& net(ADS a) { return ad_networks(game).scripted(a); }
    int coins() { return game.prefs().get_int("TotalCoins", 0); }
    // A rewarded video from Vungle, ready to show.
    void ready_video() {
        // One scripted fill also serves the follow-up request: the revive test expects the next
        // video to be loaded after the first was shown.
        net(VUNGLE).set_script(AdKind::Rewarded, {Answer::Fill});
        ads->RequestRewardedVideoAd();
        frames(3);
        // A fatal assertion needs a function returning void, and it leaves only this helper, not
        // the test that called it.
        ASSERT_EQ(ads->LoadedRewardedAd(), VUNGLE);
    }

    Game game;
    ServerDataHandler* sdh = nullptr;
    AdManager* ads = nullptr;
};

// Deriving from both puts the world's members directly in scope of the TEST_F bodies. Tests that
// need a new world for each row create an AdsWorld themselves instead.
class AdsFixture : public ::testing::Test, public AdsWorld {};

// The balance goes from 120 to 620, one reward of 500. It is read once before a frame has run, to
// show that starting the video pays nothing, and again after four frames, when the outcome has
// been handled and the time scale is back from 0 to 1.
TEST_F(AdsFixture, AWatchedReviveVideoPaysOnceRestoresTimeAndAsksForTheNext) {
    game.prefs().set_int("TotalCoins", 120);
    ready_video();
    game.time().set_time_scale(0);
    ads->ShowRewardedVideoAd(RewardType_Quillon::Revive);
    EXPECT_EQ(coins(), 120) << "paid before the video ended";
    frames(4);
    EXPECT_EQ(coins(), 620);
    EXPECT_EQ(game.time().time_scale(), 1.0f);
    EXPECT_TRUE(logged(game.log(), "On Rewarded Video Finished:::Revive"));
    EXPECT_EQ(ads->LoadedRewardedAd(), VUNGLE) << "the next video was not asked for";
    // The request in ready_video leaves no entry in `calls`, so a single show is the whole list; a
    // second show would appear here.
    EXPECT_EQ(net(VUNGLE).calls, (std::vector<std::string>{"show rewarded"}));
    ads->OnRewardedVideoFinished();  // a stray report by name grants through the bridge only
    frames(5);
    EXPECT_FALSE(ads->open_video().has_value());
}

TEST(AdsRewarded, VideosEndedWithoutARewardPayNothingAndAskAgain) {
    struct Row {
        ADS network;
        AdOutcome outcome;
    };
    // Both outcomes without a reward are tried, and on more than one network, so that no network's
    // own handling of an unfinished video can pay.
    for (const Row row : {Row{VUNGLE, AdOutcome::Closed}, Row{VUNGLE, AdOutcome::NotValidated},
                          Row{FACEBOOK, AdOutcome::NotValidated}, Row{ADMOB, AdOutcome::Closed}}) {
        SCOPED_TRACE(network_name(row.network));
        AdsWorld w;
        // With a one-entry list the request made after the video can end only at the same network,
        // which is what the last check of the loop compares against.
        w.sdh->BaseData->RewardVideoAds = std::vector<ADS>{row.network};
        w.net(row.network).set_script(AdKind::Rewarded, {Answer::Fill});
        w.net(row.network).set_video_outcome(row.outcome);
        w.ads->RequestRewardedVideoAd();
        w.frames(3);
        ASSERT_EQ(w.ads->LoadedRewardedAd(), row.network);
        w.ads->ShowRewardedVideoAd(RewardType_Quillon::Revive);
        // The loaded video is given up as soon as it is shown, before any outcome arrives. The
        // VUNGLE, FACEBOOK or ADMOB found after the next frames must therefore come from a new
        // request.
        EXPECT_EQ(w.ads->LoadedRewardedAd(), NONE);
        w.frames(5);
        EXPECT_EQ(w.coins(), 0);
        EXPECT_FALSE(logged(w.game.log(), "On Rewarded Video Finished:::"));
        EXPECT_EQ(w.ads->LoadedRewardedAd(), row.network) << "no new request";
    }
}

// Two refusals are checked: nothing loaded, then a loaded video without a connection. The second
// must keep the video, so LoadedRewardedAd stays at VUNGLE and the player can still use it once
// online. The frames at the end give a wrongly started video time to pay before the balance is
// read.
TEST_F(AdsFixture, NothingToShowToastsAndLeavesTheStateAlone) {
    ads->ShowRewardedVideoAd(RewardType_Quillon::Revive);
    EXPECT_TRUE(logged(game.log(), "No Ads please try later..."));
    EXPECT_EQ(ads->LoadedRewardedAd(), NONE);
    ready_video();
    game.shared<ServiceConnectivity>().isInternetAvailable = false;
    ads->ShowRewardedVideoAd(RewardType_Quillon::Revive);
    EXPECT_TRUE(logged(game.log(), "Network Not Available"));
    EXPECT_EQ(ads->LoadedRewardedAd(), VUNGLE);
    frames(4);
    EXPECT_EQ(coins(), 0);
}

TEST_F(AdsFixture, TheCoinBalanceStopsAtItsLargestValue) {
    // Starting 100 below the limit, a reward of 500 would pass it by 400. The addition has to stop
    // at 2147483647, since a signed overflow is undefined and a wrapped balance would be negative.
    game.prefs().set_int("TotalCoins", std::numeric_limits<std::int32_t>::max() - 100);
    ready_video();
    ads->ShowRewardedVideoAd(RewardType_Quillon::Revive);
    frames(4);
    EXPECT_EQ(coins(), std::numeric_limits<std::int32_t>::max());
}

// A network that answers on its own thread.
class ThreadedSdk final : public AdSdk {
public:
    bool ready(AdKind) override { return false; }
    void load(AdKind, Loaded done) override {
        // Joining at once means the callback has already run, on another thread, when load
        // returns. The test is therefore repeatable without sleeps or waiting.
        std::thread([done] { done(true); }).join();
    }
    void show(AdKind, Ended done) override {
        std::thread([done] { done(AdOutcome::Watched); }).join();
    }
};

TEST_F(AdsFixture, AnswersFromANetworkThreadWaitForTheMainThread) {
    // The replacement has to be in the map before the request, and the map owns it. The other
    // networks of the list are never reached because this one fills.
    ad_networks(game).sdks[VUNGLE] = std::make_unique<ThreadedSdk>();
    ads->RequestInterstitial();
    // The network has already reported a fill by now, yet the state must still be LOADING: the
    // answer waits in the queue until a frame runs on the main thread.
    EXPECT_EQ(ads->LoadedAd(), LOADING) << "the state was written off the main thread";
    frames(2);
    EXPECT_EQ(ads->LoadedAd(), VUNGLE);
}

TEST_F(AdsFixture, InterstitialsKeepTheirIntervalAndStayOutOfTheTutorialAndLevelOne) {
    for (ADS n : {VUNGLE, VIDEOADS, ADMOB}) net(n).set_script(AdKind::Interstitial, {Answer::Fill});
    sdh->BaseData->AdsDelay.AdToAdDelay = 30;
    // A huge elapsed time lets the first interstitial through the 30 second rule. The second is
    // tried about 0.05 s after the first show, so it must be refused and stay loaded.
    ads->since_interstitial = 1e9;
    ads->RequestInterstitial();
    frames(3);
    ASSERT_EQ(ads->LoadedAd(), VUNGLE);
    ads->ShowInterstialAd();
    EXPECT_EQ(net(VUNGLE).calls.back(), "show interstitial");
    ads->RequestInterstitial();
    frames(3);
    ASSERT_EQ(ads->LoadedAd(), VIDEOADS);
    ads->ShowInterstialAd();
    EXPECT_EQ(ads->LoadedAd(), VIDEOADS) << "shown within the interval";
    // 31 is past the 30 second interval, so from here on a refusal can come only from the scene.
    // Without this line the two scenes would pass the check for the wrong reason.
    ads->since_interstitial = 31;
    for (const char* scene : {"IntroLevel", "Level1"}) {
        game.scenes().load(scene);
        frames(2);
        ads->ShowInterstialAd();
        EXPECT_EQ(ads->LoadedAd(), VIDEOADS) << "shown in " << scene;
    }
    // Back in an ordinary level the same VIDEOADS ad is shown without a new request, which proves
    // that the refusals above kept it.
    game.scenes().load("Level3");
    frames(2);
    ads->ShowInterstialAd();
    EXPECT_EQ(ads->LoadedAd(), NONE);
    EXPECT_EQ(net(VIDEOADS).calls.back(), "show interstitial");
}

TEST_F(AdsFixture, ANegativeBackupCountIsLoggedAndTreatedAsZero) {
    sdh->BaseData->InterstitialAdsShowingType = ADSHOWINGTYPE::BACKUP_ROTATIONAL;
    // No network is scripted, so the walk meets a failure at each entry, and the negative count is
    // used while choosing the next one. The request index must not go below 0, and the complaint
    // must be logged exactly once.
    sdh->BaseData->BackupRotationalInterstitialAdsCount = -4;
    ads->RequestInterstitial();  // every network answers no fill at once
    frames(6);
    EXPECT_EQ(ads->LoadedAd(), NONE);
    EXPECT_GE(ads->RequestInterstitialIndex(), 0);
    EXPECT_EQ(services_test::errors_containing(game.log(), "below 0"), 1);
}

// A network whose answers are random, and which may report the end of one video twice.
class ChaosSdk final : public AdSdk {
public:
    // All networks of a sequence share the caller's generator, so one seed fixes the whole run.
    // The generator is held by reference and must outlive the network.
    explicit ChaosSdk(std::mt19937& rng) : rng_(rng) {}
    bool ready(AdKind k) override { return ready_[static_cast<int>(k)]; }
    void load(AdKind k, Loaded done) override {
        // The request fails at once, fills at once, or is kept for answer_late. On an immediate
        // fill `ready_` is set before the callback, so code running inside it already sees the ad
        // as ready.
        const unsigned r = rng_() % 3;
        if (r == 0) done(false);
        if (r == 1) {
            ready_[static_cast<int>(k)] = true;
            done(true);
        }
        if (r == 2) later_.push_back(done);
    }
    void show(AdKind k, Ended done) override {
        ready_[static_cast<int>(k)] = false;
        const AdOutcome o = static_cast<AdOutcome>(rng_() % 3);
        // A watched rewarded video is counted once, before it is reported. The possible second
        // report below is not counted, so a double payment shows up as a balance above 500 times
        // `watched`.
        if (o == AdOutcome::Watched && k == AdKind::Rewarded) ++watched;
        done(o);
        if (rng_() % 2) done(o);  // a second report of the same video
    }
    void answer_late() {
        for (auto& d : later_) d(rng_() % 2 == 0);
        later_.clear();
    }
    int watched = 0;

private:
    std::mt19937& rng_;
    // Indexed by the AdKind value, so the two kinds used here must have the values 0 and 1.
    bool ready_[2]{};
    std::vector<Loaded> later_;
};

TEST(AdsProperty, RandomRequestsFillsFailuresAndShowsNeverPayTwice) {
    // The fixed seed makes a failing sequence repeatable; its number is printed with the balance
    // check.
    std::mt19937 rng(7);
    int paid_videos = 0;
    for (int seq = 0; seq < 10000; ++seq) {
        Game game(services_test::quiet_config());
        GameObject& o = game.create_object("PluginManager");
        auto* sdh = &o.add_component<ServerDataHandler>();
        o.add_component<MainThread>();
        auto* ads = &o.add_component<AdManager>();
        o.add_component<BridgeManager_Quillon>();
        BaseData d;
        d.RewardVideoAds = std::vector<ADS>{VUNGLE, ADMOB, QUILLON, FACEBOOK};
        d.InterstitialAds = std::vector<ADS>{ADMOB, VIDEOADS, VUNGLE};
        d.RewardedAdsShowingType = static_cast<ADSHOWINGTYPE>(rng() % 3);
        d.InterstitialAdsShowingType = static_cast<ADSHOWINGTYPE>(rng() % 3);
        // The cast comes before the subtraction because the generator is unsigned: 0 to 5 becomes
        // -2 to 3, where subtracting first would wrap to a huge number.
        d.BackupRotationalRewardedAdsCount = static_cast<std::int32_t>(rng() % 6) - 2;
        sdh->BaseData = d;
        game.shared<ServiceConnectivity>().isInternetAvailable = true;
        std::vector<ChaosSdk*> sdks;
        for (ADS n : {VUNGLE, ADMOB, FACEBOOK, VIDEOADS}) {
            auto s = std::make_unique<ChaosSdk>(rng);
            // The raw pointers serve for late answers and for counting; the map owns the networks.
            // QUILLON is in the rewarded list but is given no network here.
            sdks.push_back(s.get());
            ad_networks(game).sdks[n] = std::move(s);
        }
        game.flush();
        for (int op = 0; op < 12; ++op) {
            switch (rng() % 5) {
                case 0:
                    ads->RequestRewardedVideoAd();
                    break;
                case 1:
                    ads->RequestInterstitial();
                    break;
                case 2:
                    ads->ShowRewardedVideoAd(RewardType_Quillon::Revive);
                    break;
                case 3:
                    ads->ShowInterstialAd();
                    break;
                default:
                    for (ChaosSdk* s : sdks) s->answer_late();
                    break;
            }
            game.frame(1.0 / 60);
            // The upper bounds are the lengths of the two lists above, 4 rewarded and 3
            // interstitial entries, so both indexes can be used on their lists after any
            // operation.
            ASSERT_GE(ads->RewardedVideoAdIndex(), 0);
            ASSERT_LT(ads->RewardedVideoAdIndex(), 4);
            ASSERT_GE(ads->RequestInterstitialIndex(), 0);
            ASSERT_LT(ads->RequestInterstitialIndex(), 3);
        }
        // The last operation may have left reports in the queue; these frames deliver them before
        // the balance is compared.
        game.frame(1.0 / 60);
        game.frame(1.0 / 60);
        int watched = 0;
        for (ChaosSdk* s : sdks) watched += s->watched;
        ASSERT_EQ(game.prefs().get_int("TotalCoins", 0), 500 * watched) << "sequence " << seq;
        paid_videos += watched;
    }
    // The balance check also holds when nothing was watched (0 equals 500 times 0), so this makes
    // sure that the random runs did reach payments.
    EXPECT_GT(paid_videos, 1000) << "the sequences hardly reached a watched video";
}

}  // namespace
}  // namespace mr::game

#include <nlohmann/json.hpp>

#include "services/analytics_handler.h"

namespace mr::game {
namespace {

// The placements with a delay report their pages, online or not (only online do they go on
// to show an interstitial).
TEST(AdsPlacements, EachReportsItsPage) {
    struct Row {
        const char* operation;
        const char* page;
    };
    // The operations are sent by name, as send_message takes them, so a renamed handler makes the
    // send return false and fails the row.
    const Row rows[] = {{"ShowLevelFailedInterstitialAd", "Level_Failed"},
                        {"ShowLevelCompletedInterstitialAd", "Level_Completed"},
                        {"ShowPauseToHomeInterstitalAd", "Pause_To_Home"}};
    for (const Row& row : rows) {
        for (const bool online : {true, false}) {
            SCOPED_TRACE(std::string(row.operation) + (online ? " online" : " offline"));
            AdsWorld w;
            GameObject* pm = w.game.find("PluginManager");
            ASSERT_NE(pm, nullptr);
            pm->add_component<AnalyticsHandler_Quillon>();
            // This is the one sink added, so a page gives one line. Comparing with a one-element
            // list then also catches a page reported twice.
            pm->add_component<PlatformAnalyticsHandler_Quillon>();
            w.frames(1);
            std::vector<std::string> pages;
            Subscription s = on_analytics_line(w.game, [&](const std::string& line) {
                // A line without a name becomes an empty text, which fails the comparison below
                // instead of throwing inside the callback.
                pages.push_back(nlohmann::json::parse(line).value("name", ""));
            });
            w.game.shared<ServiceConnectivity>().isInternetAvailable = online;
            EXPECT_TRUE(pm->send_message(row.operation));
            w.frames(2);
            EXPECT_EQ(pages, std::vector<std::string>{row.page});
        }
    }
}

}  // namespace
}  // namespace mr::game
